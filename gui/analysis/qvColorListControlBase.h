#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"

class qvColorListControlEdit;
class qvVeskanFacade;

// What a colour list needs of the window that holds it (the tool-path
// analysis bar).
class qvColorListOwner
{
public:
    virtual ~qvColorListOwner() = default;

    // The user changed a key or a colour, or an entry was added.
    virtual void SetModified(bool modified) = 0;
    // The rows changed: the owner's commands ask for their state again.
    virtual void UpdateToolbarButtons() = 0;
    // The core the per-tool rows look their tools up in; null without one.
    virtual qvVeskanFacade* GetColorListCore() const = 0;
};

// The part both colour lists share: the copy of the scheme they edit and how
// its keys are shown.
class qvColorListControlBase
{
public:
    enum ValueKind
    {
        Text = 1,
        Integer = 2,
        Real = 3
    };

    explicit qvColorListControlBase(qvColorListOwner* owner) : m_owner(owner) {}
    virtual ~qvColorListControlBase() = default;
    qvColorListControlBase(const qvColorListControlBase&) = delete;
    qvColorListControlBase& operator=(const qvColorListControlBase&) = delete;

    virtual int GetMode() const = 0;
    virtual bool IsEditable() const = 0;
    virtual void FillList() = 0;
    virtual void AddRange() = 0;
    virtual void AddEntry(const std::string& key, float red, float green, float blue) = 0;
    virtual void DeleteSelected() = 0;
    virtual void SetColorScheme(const tpgraphic::qvToolpathColorScheme& scheme) = 0;
    virtual tpgraphic::qvToolpathColorScheme& GetColorScheme() = 0;

    ValueKind GetValueKind() const { return m_valueKind; }

protected:
    qvColorListControlEdit* m_editor = nullptr; // deletes itself
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> m_manager;
    tpgraphic::qvToolpathColorScheme m_scheme;
    int m_drawMode = 0;
    qvColorListOwner* m_owner;
    ValueKind m_valueKind = Integer;
    bool m_isEditable = false;
};
