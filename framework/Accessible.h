// What a screen reader is told about a window beyond what the system's standard object of
// its client area says: its name, its role, and at most one link inside it that a reader
// can find, read and follow. The window answers WM_GETOBJECT with the system's standard
// object wrapped (CreateStdAccessibleObject); everything not named here is the standard
// object's. A source that goes (its window is destroyed) leaves objects that readers still
// hold answering as the standard object does.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class IAccessibleSource {
public:
    // The client area's name; empty: the standard object's (the window's text).
    virtual std::wstring AccessibleName() const = 0;
    // Its role, a ROLE_SYSTEM_ value; 0: the standard object's.
    virtual long AccessibleRole() const { return 0; }
    // The one link inside it: its text, its place on the screen and the name of the action
    // that follows it. False when there is none.
    virtual bool AccessibleLink(std::wstring& strName, RECT& rcScreen, std::wstring& strAction) const
    {
        (void)strName;
        (void)rcScreen;
        (void)strAction;
        return false;
    }
    // Follows the link, as a click on it does; false when there is none.
    virtual bool FollowAccessibleLink() { return false; }

protected:
    ~IAccessibleSource() = default;
};

// A window's answer to WM_GETOBJECT, for the life of its source.
class CAccessibleAnswer {
public:
    explicit CAccessibleAnswer(IAccessibleSource* pSource);
    // Disconnect.
    ~CAccessibleAnswer();
    CAccessibleAnswer(const CAccessibleAnswer&) = delete;
    CAccessibleAnswer& operator=(const CAccessibleAnswer&) = delete;

    // WM_GETOBJECT of hWnd: true with *pResult for its client area (OBJID_CLIENT); false for
    // anything else, which the window's default processing answers.
    bool OnGetObject(HWND hWnd, WPARAM wParam, LPARAM lParam, LRESULT* pResult) const;
    // The source is going: objects handed out so far answer as the standard object.
    void Disconnect();

private:
    std::shared_ptr<IAccessibleSource*> m_pSource;
};

// Gives hControl, a window nobody binds (a dialog's icon label), an accessible name and
// role: the name is read from name() each time a reader asks, until the control is
// destroyed. Once per control; false for a second time or if it cannot be subclassed.
bool XSetAccessibleName(HWND hControl, long nRole, std::function<std::wstring()> name);
