#pragma once

#include "gui/core/qvVeskGuiFacade.h"

// The customer's facade: the standard one with the customer's controller.
class QVGUI_API zeltVeskGuiFacade : public qvVeskGuiFacade
{
public:
    zeltVeskGuiFacade();

    // The single facade of either kind, made as a customer one when none exists.
    static qvVeskGuiFacade* ConstructCustomerFacade();
};
