/*
 * Declares the commands behind the view's keys: one abstract base that holds the controller, and a
 * class for each command that differs only in its two overrides. The view can thus keep and run
 * them through the base without knowing which one it has.
 */
#pragma once

class qvVeskGuiController;

// A command the graphics view runs for a bound key: it asks the controller
// whether it may run, then runs.
class qvVeskGuiCommand
{
public:
    explicit qvVeskGuiCommand(qvVeskGuiController* controller) : m_controller(controller) {}
    // Virtual, so that a command can be deleted through a pointer to the base.
    virtual ~qvVeskGuiCommand() = default;
    qvVeskGuiCommand(const qvVeskGuiCommand&) = delete;
    qvVeskGuiCommand& operator=(const qvVeskGuiCommand&) = delete;

    virtual bool IsEnabled() = 0;
    virtual void Execute() = 0;

protected:
    // Not owned; the view never registers commands without one.
    qvVeskGuiController* m_controller;
};

// Declares one command class with the base's constructor. The macro gives no bodies: a name added
// to the list below also needs its IsEnabled and Execute in the source file, or the program does
// not link. It is undefined after the list to keep it out of including files.
#define QV_GUI_COMMAND(Name)                                                                       \
    class Name : public qvVeskGuiCommand                                                           \
    {                                                                                              \
    public:                                                                                        \
        using qvVeskGuiCommand::qvVeskGuiCommand;                                                  \
        bool IsEnabled() override;                                                                 \
        void Execute() override;                                                                   \
    };
QV_GUI_COMMAND(qvVeskGuiCommandToolPathBackplotMode)
QV_GUI_COMMAND(qvVeskGuiCommandMaterialVerificationMode)
QV_GUI_COMMAND(qvVeskGuiCommandMachineKinematicMode)
QV_GUI_COMMAND(qvVeskGuiCommandToolFocus)
QV_GUI_COMMAND(qvVeskGuiCommandWorkpieceFocus)
QV_GUI_COMMAND(qvVeskGuiCommandMachineFocus)
QV_GUI_COMMAND(qvVeskGuiCommandStepForward)
QV_GUI_COMMAND(qvVeskGuiCommandStepBack)
QV_GUI_COMMAND(qvVeskGuiCommandRun)
QV_GUI_COMMAND(qvVeskGuiCommandStop)
QV_GUI_COMMAND(qvVeskGuiCommandPause)
QV_GUI_COMMAND(qvVeskGuiCommandPrevOp)
QV_GUI_COMMAND(qvVeskGuiCommandNextOp)
QV_GUI_COMMAND(qvVeskGuiCommandRestart)
QV_GUI_COMMAND(qvVeskGuiCommandLoop)
QV_GUI_COMMAND(qvVeskGuiCommandFastRun)
QV_GUI_COMMAND(qvVeskGuiCommandSpeedUp)
QV_GUI_COMMAND(qvVeskGuiCommandSpeedDown)
#undef QV_GUI_COMMAND
