#pragma once

class qvVeskGuiController;

// The controller's place in every GUI window class: the windows call the
// controller for the user's actions. Null until the controller sets itself.
class qvVeskGuiControl
{
public:
    qvVeskGuiControl() = default;
    virtual ~qvVeskGuiControl() = default;

    virtual void SetGuiController(qvVeskGuiController* controller) { m_guiController = controller; }
    qvVeskGuiController* GetGuiController() const { return m_guiController; }

protected:
    qvVeskGuiController* m_guiController = nullptr;
};
