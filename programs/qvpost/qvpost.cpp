/*
 * Hands the command line to PostMain and exits with its status.
 */
#include "programs/qvpost/qvPostRun.h"

int main(int argc, char** argv)
{
    return PostMain(argc, argv);
}
