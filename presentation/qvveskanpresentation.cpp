#include "platform/qvProcess.h"
#include "presentation/qvVeskGuiPresentationApp.h"

// The command line is not read: the launcher's arguments change nothing.
int main()
{
    platform::KeepFreedMemory();
    qvVeskGuiPresentationApp application;
    application.InitInstance();
    return application.GetExitCode();
}
