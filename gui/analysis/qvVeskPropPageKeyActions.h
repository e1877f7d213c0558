#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "gui/analysis/qvBcgHotKeysSheet.h"
#include "gui/core/qvVeskGuiApi.h"
#include "outside/qvsimutil/qvActionKeyBinding.h"

class qvVeskanKeyboardBindings;
class qvVeskGuiKeyboardBindings;

// The keyboard page of the hot-key sheet: the core view's 26 actions, then
// the GUI's 18, each with its key; a key combination is bound to at most one
// of them.
class QVGUI_API qvVeskPropPageKeyActions : public qvBcgHotKeysPage
{
public:
    static constexpr int kTemplateId = 140;
    static constexpr int kIdAssign = 2251;
    static constexpr int kIdUnassign = 2252;
    static constexpr int kIdResetAll = 2253;
    static constexpr int kIdHotKeyLabel = 2256;
    static constexpr int kIdList = 2257;
    static constexpr int kIdHotKey = 2262;
    static constexpr int kRowCount = 44;
    static constexpr int kCoreRowCount = 26;

    // One row: its label's text id and the binding of its action.
    class QVGUI_API Binding
    {
    public:
        explicit Binding(int labelId) : m_labelId(labelId) {}
        virtual ~Binding() = default;
        int GetLabelId() const { return m_labelId; }
        virtual const misc::qvActionKeyBinding& GetBinding() const = 0;
        virtual void SetBinding(const misc::qvActionKeyBinding& binding) = 0;

    private:
        int m_labelId;
    };

    // A row of one of the GUI's actions.
    class QVGUI_API qvVeskGuiBinding : public Binding
    {
    public:
        typedef const misc::qvActionKeyBinding& (qvVeskGuiKeyboardBindings::*Getter)() const;
        typedef void (qvVeskGuiKeyboardBindings::*Setter)(const misc::qvActionKeyBinding&);

        qvVeskGuiBinding(int labelId, qvVeskGuiKeyboardBindings* bindings, Getter getter,
                         Setter setter);
        const misc::qvActionKeyBinding& GetBinding() const override;
        void SetBinding(const misc::qvActionKeyBinding& binding) override;

    private:
        qvVeskGuiKeyboardBindings* m_bindings;
        Getter m_getter;
        Setter m_setter;
    };

    // A row of one of the core view's actions.
    class QVGUI_API qvVeskanBinding : public Binding
    {
    public:
        typedef const misc::qvActionKeyBinding& (qvVeskanKeyboardBindings::*Getter)() const;
        typedef void (qvVeskanKeyboardBindings::*Setter)(const misc::qvActionKeyBinding&);

        qvVeskanBinding(int labelId, qvVeskanKeyboardBindings* bindings, Getter getter,
                        Setter setter);
        const misc::qvActionKeyBinding& GetBinding() const override;
        void SetBinding(const misc::qvActionKeyBinding& binding) override;

    private:
        qvVeskanKeyboardBindings* m_bindings;
        Getter m_getter;
        Setter m_setter;
    };

    // The page changes the objects pointed to; none is owned.
    qvVeskPropPageKeyActions(qvVeskanKeyboardBindings* current, qvVeskanKeyboardBindings* defaults,
                             qvVeskGuiKeyboardBindings* guiCurrent,
                             qvVeskGuiKeyboardBindings* guiDefaults);
    ~qvVeskPropPageKeyActions() override;

    std::string GetTitle() const override { return m_title; }
    bool OnInitDialog() override;

    // Rebuilds the rows and the list; the selection stays on its row.
    void FillKeyList();
    // The selected action takes the hot-key control's combination, which
    // every other action loses.
    void OnAssign();
    void OnUnassign();
    // Every action of both sets back to its default.
    void OnResetAll();

    // The hot-key control's combination, as a key press or the code sets it.
    void SetHotKey(uint32_t key, uint16_t modifier);
    uint32_t GetHotKeyCode() const { return m_hotKey; }
    uint16_t GetHotKeyModifier() const { return m_hotKeyModifier; }

    const std::vector<misc::qvAutoPointer<Binding>>& GetRows() const { return m_rows; }

    // "Ctrl + Shift + Alt + key", as far as the modifier has them; empty for
    // no key and no modifier.
    static std::string HotKeyText(uint32_t key, uint16_t modifier);
    // The name a key is shown with; the extended flag names no other key
    // here, as every key has a code of its own.
    static std::string KeyNameText(uint32_t key, bool extended);

protected:
    void CreateControls(HWND page) override;
    void OnCommand(int id) override;

private:
    qvVeskanKeyboardBindings* m_current;
    qvVeskanKeyboardBindings* m_defaults;
    qvVeskGuiKeyboardBindings* m_guiCurrent;
    qvVeskGuiKeyboardBindings* m_guiDefaults;
    std::vector<misc::qvAutoPointer<Binding>> m_rows;
    std::string m_title;
    uint32_t m_hotKey = 0;
    uint16_t m_hotKeyModifier = 0;
};
