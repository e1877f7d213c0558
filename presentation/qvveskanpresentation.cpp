#include "presentation/qvVeskGuiPresentationApp.h"

// The command line is not read: the launcher's arguments change nothing.
int main()
{
    qvVeskGuiPresentationApp application;
    application.InitInstance();
    return application.GetExitCode();
}
