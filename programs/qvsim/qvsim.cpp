// The command a user runs: posts NC input for a machine, checks its axis
// limits, cuts the stock with the verifier and writes the stock and a report.
#include "programs/qvsim/qvSimRun.h"

int main(int argc, char** argv)
{
    return SimMain(argc, argv);
}
