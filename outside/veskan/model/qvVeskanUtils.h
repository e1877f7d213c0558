#pragma once

#include <string>
#include <utility>

// Services of the core that the libraries around it call.
class qvVeskanUtils
{
public:
    // (id, text) of message id of the section "ErrorMessages" once the
    // interface texts are loaded; (id, defaultText) before that and for a
    // message the texts lack.
    static std::pair<int, std::string> GetTranslatedErrorMessageBit(int id,
                                                                    const std::string& defaultText);
};
