#include "gui/core/tests/qvGuiTestSupport.h"

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiResources.h"

namespace qvguitest
{

BoxRecorder::BoxRecorder() : BoxRecorder(std::vector<int>()) {}

BoxRecorder::BoxRecorder(std::vector<int> answers) : m_answers(std::move(answers))
{
    m_previous = platform::SetMessageBoxHandler(
        [this](const std::string&, const std::string& text, uint32_t)
        {
            m_texts.push_back(text);
            const size_t index = m_texts.size() - 1;
            return index < m_answers.size() ? m_answers[index] : platform::MessageBoxAnswerOk;
        });
}

BoxRecorder::~BoxRecorder()
{
    platform::SetMessageBoxHandler(m_previous);
}

ShippedTexts::ShippedTexts()
{
    GetGuiResourceDll().SetFile(QV_GUI_TEXTS_FILE);
}

ShippedTexts::~ShippedTexts()
{
    GetGuiResourceDll().Unload();
}

} // namespace qvguitest
