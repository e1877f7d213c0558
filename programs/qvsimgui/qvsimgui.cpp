// The GUI's host program: loads the GUI library, starts it from its settings
// file on a machine and NC input, runs it and takes its picture.
#include "programs/qvsimgui/qvSimGuiRun.h"

int main(int argc, char** argv)
{
    return SimGuiMain(argc, argv);
}
