// Writes the sample job of qvpost into a folder: toolpath.bin and tool.bin.
#include "testing/qvPostSampleJob.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help")
    {
        std::fprintf(stderr, "usage: qvpost-sample DIR\n"
                             "Writes DIR/toolpath.bin and DIR/tool.bin: a ball mill tilting "
                             "round a cylinder, about 200,000 moves.\n");
        // With argc at 2 this point is reached only through --help, which exits 0; a wrong count
        // exits 1.
        return argc == 2 ? 0 : 1;
    }
    // The overload with an error code reports failure without throwing, and a folder that already
    // exists is no error, so Write still runs.
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error || !qvtest::PostSampleJob::Write(argv[1]))
    {
        std::fprintf(stderr, "qvpost-sample: cannot write into %s\n", argv[1]);
        return 1;
    }
    std::printf("qvpost-sample: wrote %s/toolpath.bin and %s/tool.bin\n", argv[1], argv[1]);
    return 0;
}
