// The command a user runs: cuts a job with the verifier, compares it with
// its target and writes the stock, a picture and a report.
#include "programs/qvverify/qvVerifyRun.h"

int main(int argc, char** argv)
{
    return VerifyMain(argc, argv);
}
