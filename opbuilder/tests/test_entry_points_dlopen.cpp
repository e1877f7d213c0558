/*
 * Loads the operation builder with dlopen, looks up its entry points by mangled C++ name, and
 * posts two binary records through the pointer it gets back. The names are string constants, while
 * the type of the called function comes from the header, so the two have to describe the same
 * signature. One test checks that each name resolves and demangles to the intended member; the
 * other makes real calls, including one that throws across the library boundary.
 */
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "opbuilder/tests/bin_operation_records.h"
#include "testing/qvTempFolder.h"

// This program does not link the operation builder: it loads the library on
// its own and finds the entry points by their C++ names. The foundation comes
// from the core's model library, so exceptions keep one type identity.
namespace test_entry_points_dlopen
{

using P = cadcam::qvTPoint3d<double>;
using BinRoad = decltype(&qvVeskOperationBuilder::GetOperationsFromBinFile);

// The mangled name spells out the parameter types, which is how this overload and the next differ.
// A changed parameter type gives another name and a null lookup; a changed return type does not
// show in it.
const char* const kGuiRoad =
    "_ZN22qvVeskOperationBuilder23GetOperationsFromCLFileEN4misc13qvAutoPointerINSt7__"
    "cxx114listI28qvVeskanCADCAMInputOperationSaIS4_EEEEERN8measures14qvUnitsFactory5Unit"
    "sERKNS2_12basic_stringIcSt11char_traitsIcESaIcEEESI_RKN6cadcam10qvTPoint3dIdEEN4post"
    "10qvLTXParam13MachineLimitsEdSG_";
const char* const kListRoad =
    "_ZN22qvVeskOperationBuilder23GetOperationsFromCLFileERKNSt7__cxx1112basic_stringIcSt"
    "11char_traitsIcESaIcEEERKNS0_4listIN27qvVeskOperationBuilderTypes13operationInfoESaI"
    "SA_EEEN4misc13qvAutoPointerIN4post9qvMachDefEEERKN6cadcam10qvTPoint3dIdEENSH_10qvLTX"
    "Param13MachineLimitsERKSt3mapIS5_jSt4lessIS5_ESaISt4pairIS6_jEEE";
const char* const kBinRoad =
    "_ZN22qvVeskOperationBuilder24GetOperationsFromBinFileERKNSt7__cxx1112basic_stringIcS"
    "t11char_traitsIcESaIcEEES7_RKN6cadcam10qvTPoint3dIdEEN4post10qvLTXParam13MachineLimi"
    "tsES7_d";
const char* const kAssignment = "_ZN22qvVeskOperationBuilderaSERKS_";

// Owns one dlopen handle. Copying is deleted because a copy would close the same handle a second
// time. A failed load leaves the handle null, so the tests assert Handle() before they ask for a
// symbol.
class Library
{
public:
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps the library's names out of the global scope, so lookups go through this handle.
    Library() : m_handle(dlopen(QV_OPBUILDER_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* Handle() const { return m_handle; }
    void* Symbol(const char* name) const { return dlsym(m_handle, name); }

private:
    void* m_handle;
};

std::string Demangled(const char* name)
{
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. On failure
    // the status is non-zero and the text null, which must not reach the std::string constructor.
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 ? std::string(text.get()) : std::string();
}

TEST(EntryPointsDlopen, TheStaticMembersResolveByTheirNames)
{
    const Library library;
    ASSERT_NE(library.Handle(), nullptr) << dlerror();
    struct Case
    {
        const char* symbol;
        const char* member;
    };
    const Case cases[] = {
        {kGuiRoad, "qvVeskOperationBuilder::GetOperationsFromCLFile(misc::"},
        {kListRoad, "qvVeskOperationBuilder::GetOperationsFromCLFile(std::"},
        {kBinRoad, "qvVeskOperationBuilder::GetOperationsFromBinFile(std::"},
        {kAssignment, "qvVeskOperationBuilder::operator=(qvVeskOperationBuilder"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        EXPECT_NE(library.Symbol(c.symbol), nullptr);
        // With start position 0, rfind can match only at the beginning, so this is a prefix test.
        // The prefix runs into the first parameter, misc:: or std::, which tells the two CL file
        // overloads apart.
        EXPECT_EQ(Demangled(c.symbol).rfind(c.member, 0), 0u) << Demangled(c.symbol);
    }
}

TEST(EntryPointsDlopen, TheBinaryRoadRunsThroughTheLoadedLibrary)
{
    // Declared first and therefore destroyed last: the returned list is gone before dlclose runs.
    const Library library;
    ASSERT_NE(library.Handle(), nullptr) << dlerror();
    const BinRoad road = reinterpret_cast<BinRoad>(library.Symbol(kBinRoad));
    ASSERT_NE(road, nullptr);

    qvtest::TempFolder folder;
    const std::string path = folder.File("ops.bin");
    std::string bytes;
    for (const bin_operation_records::Record& record : bin_operation_records::TwoRecords())
        bytes += bin_operation_records::RecordBytes(record);
    qvtest::WriteFileBytes(path, bytes);
    const std::string machine = std::string(QV_MACHINES_DIR) + "/mill3x.xml";
    const qvVeskOperationBuilder::OperationList ops =
        road(path, machine, P(0.0, 0.0, 0.0), post::qvLTXParam::NO_LIMITS, std::string(), 0.01);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops.front().GetNumber(), 11);
    EXPECT_EQ(ops.back().GetNumber(), 12);

    // Thrown inside the loaded library, caught here by its class.
    try
    {
        road(folder.File("missing.bin"), machine, P(0.0, 0.0, 0.0), post::qvLTXParam::NO_LIMITS,
             std::string(), 0.01);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2904u);
        EXPECT_EQ(e.GetErrorMessage(), "File could not be open");
    }
}

} // namespace test_entry_points_dlopen
