#include "platform/qvFloatingPoint.h"

#include <csignal>
#include <cstring>
#include <fenv.h>
#include <mutex>
#include <signal.h>
#include <ucontext.h>

namespace platform
{

namespace
{

constexpr uint32_t kInexact = 0x1u;
constexpr uint32_t kUnderflow = 0x2u;
constexpr uint32_t kOverflow = 0x4u;
constexpr uint32_t kZeroDivide = 0x8u;
constexpr uint32_t kInvalid = 0x10u;
constexpr uint32_t kDenormal = 0x80000u;

constexpr uint32_t kFaultDenormal = 0xC000008Du;
constexpr uint32_t kFaultZeroDivide = 0xC000008Eu;
constexpr uint32_t kFaultInexact = 0xC000008Fu;
constexpr uint32_t kFaultInvalid = 0xC0000090u;
constexpr uint32_t kFaultOverflow = 0xC0000091u;
constexpr uint32_t kFaultStackCheck = 0xC0000092u;
constexpr uint32_t kFaultUnderflow = 0xC0000093u;

thread_local FloatFaultTranslator t_translator = nullptr;

#if defined(__x86_64__)

// x87 control/status and MXCSR share this layout of the six exceptions; the
// MXCSR masks sit 7 bits higher than its flags.
constexpr uint32_t kHwInvalid = 0x01u;
constexpr uint32_t kHwDenormal = 0x02u;
constexpr uint32_t kHwZeroDivide = 0x04u;
constexpr uint32_t kHwOverflow = 0x08u;
constexpr uint32_t kHwUnderflow = 0x10u;
constexpr uint32_t kHwInexact = 0x20u;
constexpr uint32_t kHwAll = 0x3Fu;
constexpr uint32_t kHwStackFault = 0x40u;   // x87 status only
constexpr uint32_t kHwErrorSummary = 0x80u; // x87 status only
constexpr int kMxcsrMaskShift = 7;

uint32_t ToHardware(uint32_t set)
{
    uint32_t hw = 0;
    if (set & kInexact)
        hw |= kHwInexact;
    if (set & kUnderflow)
        hw |= kHwUnderflow;
    if (set & kOverflow)
        hw |= kHwOverflow;
    if (set & kZeroDivide)
        hw |= kHwZeroDivide;
    if (set & kInvalid)
        hw |= kHwInvalid;
    if (set & kDenormal)
        hw |= kHwDenormal;
    return hw;
}

uint32_t FromHardware(uint32_t hw)
{
    uint32_t set = 0;
    if (hw & kHwInexact)
        set |= kInexact;
    if (hw & kHwUnderflow)
        set |= kUnderflow;
    if (hw & kHwOverflow)
        set |= kOverflow;
    if (hw & kHwZeroDivide)
        set |= kZeroDivide;
    if (hw & kHwInvalid)
        set |= kInvalid;
    if (hw & kHwDenormal)
        set |= kDenormal;
    return set;
}

uint32_t ReadMxcsr()
{
    uint32_t value;
    __asm__ __volatile__("stmxcsr %0" : "=m"(value));
    return value;
}

void WriteMxcsr(uint32_t value)
{
    __asm__ __volatile__("ldmxcsr %0" : : "m"(value));
}

uint16_t ReadX87Control()
{
    uint16_t value;
    __asm__ __volatile__("fnstcw %0" : "=m"(value));
    return value;
}

void WriteX87Control(uint16_t value)
{
    __asm__ __volatile__("fldcw %0" : : "m"(value));
}

void ClearX87Flags()
{
    __asm__ __volatile__("fnclex");
}

// Sets the mask bits given in hwMask to the values in hwMasked; clears all
// status flags.
void WriteMasks(uint32_t hwMask, uint32_t hwMasked)
{
    ClearX87Flags();
    uint16_t control = ReadX87Control();
    control = static_cast<uint16_t>((control & ~hwMask) | (hwMasked & hwMask));
    WriteX87Control(control);

    uint32_t mxcsr = ReadMxcsr() & ~kHwAll;
    mxcsr = (mxcsr & ~(hwMask << kMxcsrMaskShift)) | ((hwMasked & hwMask) << kMxcsrMaskShift);
    WriteMxcsr(mxcsr);
}

uint32_t FaultOfPending(uint32_t pending, bool stackFault)
{
    if (pending & kHwInvalid)
        return stackFault ? kFaultStackCheck : kFaultInvalid;
    if (pending & kHwDenormal)
        return kFaultDenormal;
    if (pending & kHwZeroDivide)
        return kFaultZeroDivide;
    if (pending & kHwOverflow)
        return kFaultOverflow;
    if (pending & kHwUnderflow)
        return kFaultUnderflow;
    if (pending & kHwInexact)
        return kFaultInexact;
    return 0;
}

#endif

uint32_t FaultOfSignalCode(int code)
{
    switch (code)
    {
    case FPE_FLTDIV:
        return kFaultZeroDivide;
    case FPE_FLTOVF:
        return kFaultOverflow;
    case FPE_FLTUND:
        return kFaultUnderflow;
    case FPE_FLTRES:
        return kFaultInexact;
    case FPE_FLTINV:
        return kFaultInvalid;
    case FPE_FLTSUB:
        return kFaultStackCheck;
    default:
        return 0; // integer faults and signals sent by kill()
    }
}

// Which exception faulted, from the state saved at the fault; the signal
// code cannot tell a denormal operand from an underflow.
uint32_t ClassifyFault(const siginfo_t* info, void* context)
{
    const uint32_t bySignal = FaultOfSignalCode(info->si_code);
    if (bySignal == 0)
        return 0;
#if defined(__x86_64__)
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    if (uc != nullptr && uc->uc_mcontext.fpregs != nullptr)
    {
        const auto* fp = uc->uc_mcontext.fpregs;
        const uint32_t mxcsr = fp->mxcsr;
        uint32_t fault = FaultOfPending((mxcsr & kHwAll) & ~(mxcsr >> kMxcsrMaskShift), false);
        if (fault == 0)
            fault = FaultOfPending((fp->swd & kHwAll) & ~fp->cwd, (fp->swd & kHwStackFault) != 0);
        if (fault != 0)
            return fault;
    }
#else
    (void)context;
#endif
    return bySignal;
}

// The thread continues after the throw with the settings it had at the
// fault, flags cleared: the handler runs on a fresh floating-point state,
// and unwinding out of it skips the return that would restore the old one.
void RestoreFaultingState(void* context)
{
#if defined(__x86_64__)
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    if (uc == nullptr || uc->uc_mcontext.fpregs == nullptr)
        return;
    const auto* fp = uc->uc_mcontext.fpregs;
    ClearX87Flags();
    WriteX87Control(fp->cwd);
    WriteMxcsr(fp->mxcsr & ~kHwAll);
#else
    (void)context;
    feclearexcept(FE_ALL_EXCEPT);
#endif
}

struct sigaction g_previousAction;
std::once_flag g_handlerInstalled;

void PassOn(int signalNumber, siginfo_t* info, void* context)
{
    const struct sigaction previous = g_previousAction;
    if (previous.sa_flags & SA_SIGINFO)
    {
        if (previous.sa_sigaction != nullptr)
        {
            previous.sa_sigaction(signalNumber, info, context);
            return;
        }
    }
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
    {
        previous.sa_handler(signalNumber);
        return;
    }
    // The faulting instruction runs again and the default action ends the
    // process, as an untranslated fault should.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGFPE, &fallback, nullptr);
}

// A thread that never asked for traps may still have inherited them from
// its creator. It goes on as if everything had been masked, as a thread
// with its own default setting would: the fault is masked in the saved
// state and the instruction runs again.
bool MaskInheritedTraps(void* context)
{
#if defined(__x86_64__)
    ucontext_t* uc = static_cast<ucontext_t*>(context);
    if (uc == nullptr || uc->uc_mcontext.fpregs == nullptr)
        return false;
    auto* fp = uc->uc_mcontext.fpregs;
    fp->mxcsr = (fp->mxcsr | (kHwAll << kMxcsrMaskShift)) & ~kHwAll;
    fp->cwd = static_cast<uint16_t>(fp->cwd | kHwAll);
    fp->swd = static_cast<uint16_t>(fp->swd & ~(kHwAll | kHwStackFault | kHwErrorSummary));
    return true;
#else
    (void)context;
    return false;
#endif
}

void OnFloatingPointSignal(int signalNumber, siginfo_t* info, void* context)
{
    const uint32_t fault = ClassifyFault(info, context);
    if (fault != 0)
    {
        const FloatFaultTranslator translator = t_translator;
        if (translator != nullptr)
        {
            RestoreFaultingState(context);
            translator(fault); // throws for the faults it knows
        }
        else if (MaskInheritedTraps(context))
        {
            return;
        }
    }
    PassOn(signalNumber, info, context);
}

void InstallHandler()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = &OnFloatingPointSignal;
    sigemptyset(&action.sa_mask);
    // Not deferred: the handler is left by a throw, which never unblocks
    // the signal again.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGFPE, &action, &g_previousAction);
}

} // namespace

uint32_t QueryUnmaskedFloatExceptions()
{
#if defined(__x86_64__)
    const uint32_t masks = (ReadMxcsr() >> kMxcsrMaskShift) & kHwAll;
    return FromHardware(~masks & kHwAll);
#else
    const int enabled = fegetexcept();
    uint32_t set = 0;
    if (enabled & FE_INEXACT)
        set |= kInexact;
    if (enabled & FE_UNDERFLOW)
        set |= kUnderflow;
    if (enabled & FE_OVERFLOW)
        set |= kOverflow;
    if (enabled & FE_DIVBYZERO)
        set |= kZeroDivide;
    if (enabled & FE_INVALID)
        set |= kInvalid;
    return set;
#endif
}

bool UnmaskFloatExceptions(uint32_t exceptions)
{
#if defined(__x86_64__)
    const uint32_t hw = ToHardware(exceptions);
    WriteMasks(hw, 0);
    return true;
#else
    feclearexcept(FE_ALL_EXCEPT);
    int fe = 0;
    if (exceptions & kInexact)
        fe |= FE_INEXACT;
    if (exceptions & kUnderflow)
        fe |= FE_UNDERFLOW;
    if (exceptions & kOverflow)
        fe |= FE_OVERFLOW;
    if (exceptions & kZeroDivide)
        fe |= FE_DIVBYZERO;
    if (exceptions & kInvalid)
        fe |= FE_INVALID;
    return feenableexcept(fe) != -1 && (exceptions & kDenormal) == 0;
#endif
}

void SetMaskedFloatExceptions(uint32_t exceptions)
{
#if defined(__x86_64__)
    WriteMasks(kHwAll, ToHardware(exceptions));
#else
    feclearexcept(FE_ALL_EXCEPT);
    fedisableexcept(FE_ALL_EXCEPT);
    UnmaskFloatExceptions(~exceptions &
                          (kInexact | kUnderflow | kOverflow | kZeroDivide | kInvalid));
#endif
}

void SetThreadFloatFaultTranslator(FloatFaultTranslator translator)
{
    if (translator != nullptr)
        std::call_once(g_handlerInstalled, InstallHandler);
    t_translator = translator;
}

} // namespace platform
