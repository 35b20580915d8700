/*
 * Wraps the system's standard accessible object of a window's client area so that a source can
 * override its name and role and add one link as an extra simple child, numbered after the
 * standard object's own children. CAccessibleAnswer gives each WM_GETOBJECT for OBJID_CLIENT a new
 * wrapper that shares one pointer cell to the source with it. Disconnect nulls that cell, so
 * wrappers that readers still hold fall back to the standard object's answers. The link is asked
 * of the source afresh on every call, so its child id follows the standard object's current child
 * count. XSetAccessibleName attaches a source that gives a name and a role to a plain control
 * through a subclass and a window property, and frees it when the control is destroyed.
 */
#include "framework/Accessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <new>
#include <utility>

namespace {

// Only a VT_I4 id equal to CHILDID_SELF means the client area itself; any other variant type
// counts as not self.
bool IsSelf(const VARIANT& v)
{
    return v.vt == VT_I4 && v.lVal == CHILDID_SELF;
}

// Length-counted, so the whole std::wstring goes into the BSTR; a failed allocation reports
// E_OUTOFMEMORY.
HRESULT ToBstr(const std::wstring& strText, BSTR* pText)
{
    *pText = SysAllocStringLen(strText.c_str(), static_cast<UINT>(strText.size()));
    return *pText != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The standard object of a window's client area with a name, a role and a link of ours.
// Its link is a simple element: the child after the standard object's own children.
class CAccessibleObject final : public IAccessible, public IOleWindow {
public:
    // Takes over the caller's reference to pInner, given back in the destructor; pSource is the
    // cell that the CAccessibleAnswer also holds, so its Disconnect is seen here.
    CAccessibleObject(HWND hWnd, IAccessible* pInner, std::shared_ptr<IAccessibleSource*> pSource)
        : m_hWnd(hWnd), m_pInner(pInner), m_pSource(std::move(pSource))
    {
    }
    CAccessibleObject(const CAccessibleObject&) = delete;
    CAccessibleObject& operator=(const CAccessibleObject&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible))
            *ppv = static_cast<IAccessible*>(this);
        else if (riid == __uuidof(IOleWindow))
            *ppv = static_cast<IOleWindow*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_nRef)); }
    // The count starts at 1 for the creator; the Release that brings it to 0 deletes the object.
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG nRef = InterlockedDecrement(&m_nRef);
        if (nRef == 0)
            delete this;
        return static_cast<ULONG>(nRef);
    }

    // IOleWindow: the window, which readers ask for (WindowFromAccessibleObject).
    STDMETHODIMP GetWindow(HWND* phWnd) override
    {
        if (phWnd == nullptr)
            return E_POINTER;
        *phWnd = m_hWnd;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch: the standard object's.
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { return m_pInner->GetTypeInfoCount(p); }
    STDMETHODIMP GetTypeInfo(UINT n, LCID l, ITypeInfo** p) override { return m_pInner->GetTypeInfo(n, l, p); }
    STDMETHODIMP GetIDsOfNames(REFIID r, LPOLESTR* p, UINT n, LCID l, DISPID* d) override
    {
        return m_pInner->GetIDsOfNames(r, p, n, l, d);
    }
    STDMETHODIMP Invoke(DISPID d, REFIID r, LCID l, WORD w, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e, UINT* u) override
    {
        return m_pInner->Invoke(d, r, l, w, p, v, e, u);
    }

    // IAccessible
    STDMETHODIMP get_accParent(IDispatch** p) override { return m_pInner->get_accParent(p); }
    STDMETHODIMP get_accChildCount(long* pCount) override
    {
        // The link is added only when the standard object's count succeeded, so an unfilled
        // *pCount is never incremented.
        const HRESULT hr = m_pInner->get_accChildCount(pCount);
        if (SUCCEEDED(hr) && HasLink())
            ++*pCount;
        return hr;
    }
    STDMETHODIMP get_accChild(VARIANT v, IDispatch** p) override
    {
        if (IsLink(v)) {
            *p = nullptr;
            return S_FALSE;  // a simple element, no object of its own
        }
        return m_pInner->get_accChild(v, p);
    }
    STDMETHODIMP get_accName(VARIANT v, BSTR* p) override
    {
        // Allocation failures while building the names become E_OUTOFMEMORY, so no C++ exception
        // leaves this COM method.
        try {
            IAccessibleSource* pSource = Source();
            // The source's name applies only to the client area itself and only when it is not
            // empty; otherwise the standard object's name is used.
            if (pSource != nullptr && IsSelf(v)) {
                const std::wstring strName = pSource->AccessibleName();
                if (!strName.empty())
                    return ToBstr(strName, p);
            }
            Link link;
            if (IsLink(v, &link))
                return ToBstr(link.strName, p);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return m_pInner->get_accName(v, p);
    }
    STDMETHODIMP get_accValue(VARIANT v, BSTR* p) override
    {
        return ForSelf(v, [&] { return m_pInner->get_accValue(v, p); });
    }
    STDMETHODIMP get_accDescription(VARIANT v, BSTR* p) override
    {
        return ForSelf(v, [&] { return m_pInner->get_accDescription(v, p); });
    }
    STDMETHODIMP get_accRole(VARIANT v, VARIANT* p) override
    {
        // A role of 0 means no override: the link gets ROLE_SYSTEM_LINK, the client area gets the
        // source's role when it is not 0, and everything else gets the standard object's role.
        long nRole = 0;
        if (IsLink(v))
            nRole = ROLE_SYSTEM_LINK;
        else if (IAccessibleSource* pSource = Source(); pSource != nullptr && IsSelf(v))
            nRole = pSource->AccessibleRole();
        if (nRole == 0)
            return m_pInner->get_accRole(v, p);
        p->vt = VT_I4;
        p->lVal = nRole;
        return S_OK;
    }
    STDMETHODIMP get_accState(VARIANT v, VARIANT* p) override
    {
        // The link's only state is STATE_SYSTEM_LINKED.
        if (!IsLink(v))
            return m_pInner->get_accState(v, p);
        p->vt = VT_I4;
        p->lVal = STATE_SYSTEM_LINKED;
        return S_OK;
    }
    STDMETHODIMP get_accHelp(VARIANT v, BSTR* p) override
    {
        return ForSelf(v, [&] { return m_pInner->get_accHelp(v, p); });
    }
    STDMETHODIMP get_accHelpTopic(BSTR* p, VARIANT v, long* n) override
    {
        return ForSelf(v, [&] { return m_pInner->get_accHelpTopic(p, v, n); });
    }
    STDMETHODIMP get_accKeyboardShortcut(VARIANT v, BSTR* p) override
    {
        return ForSelf(v, [&] { return m_pInner->get_accKeyboardShortcut(v, p); });
    }
    STDMETHODIMP get_accFocus(VARIANT* p) override { return m_pInner->get_accFocus(p); }
    STDMETHODIMP get_accSelection(VARIANT* p) override { return m_pInner->get_accSelection(p); }
    STDMETHODIMP get_accDefaultAction(VARIANT v, BSTR* p) override
    {
        try {
            Link link;
            if (IsLink(v, &link))
                return ToBstr(link.strAction, p);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return m_pInner->get_accDefaultAction(v, p);
    }
    STDMETHODIMP accSelect(long n, VARIANT v) override
    {
        return ForSelf(v, [&] { return m_pInner->accSelect(n, v); });
    }
    STDMETHODIMP accLocation(long* px, long* py, long* pcx, long* pcy, VARIANT v) override
    {
        Link link;
        // The link's screen rectangle becomes left, top, width and height; rcScreen {10, 20, 110,
        // 40} gives 10, 20, 100, 20.
        if (!IsLink(v, &link))
            return m_pInner->accLocation(px, py, pcx, pcy, v);
        *px = link.rcScreen.left;
        *py = link.rcScreen.top;
        *pcx = link.rcScreen.right - link.rcScreen.left;
        *pcy = link.rcScreen.bottom - link.rcScreen.top;
        return S_OK;
    }
    STDMETHODIMP accNavigate(long nDir, VARIANT vStart, VARIANT* pEnd) override
    {
        const long nLink = LinkChildId();
        // Only moves that start at the client area or at the link are handled here; every other
        // start goes to the standard object unchanged.
        if (nLink == 0 || vStart.vt != VT_I4 || (vStart.lVal != CHILDID_SELF && vStart.lVal != nLink))
            return m_pInner->accNavigate(nDir, vStart, pEnd);
        // The link is the last child; before it come the standard object's own.
        long nTo = 0;
        // With three standard children the link is child 4: LASTCHILD from self gives 4,
        // FIRSTCHILD from self gives 1, PREVIOUS from the link gives 3, and any other direction
        // from self goes to the standard object.
        if (IsSelf(vStart) && nDir == NAVDIR_LASTCHILD)
            nTo = nLink;
        else if (IsSelf(vStart) && nDir == NAVDIR_FIRSTCHILD)
            nTo = 1;
        else if (!IsSelf(vStart) && nDir == NAVDIR_PREVIOUS)
            nTo = nLink - 1;
        else if (IsSelf(vStart))
            return m_pInner->accNavigate(nDir, vStart, pEnd);
        // A zero target ends the move with VT_EMPTY and S_FALSE; this happens for any direction
        // from the link other than PREVIOUS, and for PREVIOUS when the standard object has no
        // children.
        if (nTo <= 0) {
            pEnd->vt = VT_EMPTY;
            return S_FALSE;
        }
        pEnd->vt = VT_I4;
        pEnd->lVal = nTo;
        return S_OK;
    }
    STDMETHODIMP accHitTest(long x, long y, VARIANT* p) override
    {
        Link link;
        const POINT pt = {x, y};
        // The link is tested first, so a point inside its rectangle is reported as the link even
        // where a standard child covers the same place.
        if (Describe(link) && PtInRect(&link.rcScreen, pt)) {
            p->vt = VT_I4;
            p->lVal = LinkChildId();
            return S_OK;
        }
        return m_pInner->accHitTest(x, y, p);
    }
    STDMETHODIMP accDoDefaultAction(VARIANT v) override
    {
        if (!IsLink(v))
            return m_pInner->accDoDefaultAction(v);
        IAccessibleSource* pSource = Source();
        // A null source or a false from FollowAccessibleLink gives DISP_E_MEMBERNOTFOUND.
        return pSource != nullptr && pSource->FollowAccessibleLink() ? S_OK : DISP_E_MEMBERNOTFOUND;
    }
    STDMETHODIMP put_accName(VARIANT v, BSTR b) override { return m_pInner->put_accName(v, b); }
    STDMETHODIMP put_accValue(VARIANT v, BSTR b) override { return m_pInner->put_accValue(v, b); }

private:
    struct Link {
        std::wstring strName;
        RECT rcScreen = {};
        std::wstring strAction;
    };

    // Private, so only Release deletes the object; it gives back the reference to the standard
    // object taken over in the constructor.
    ~CAccessibleObject() { m_pInner->Release(); }

    // The source is null after Disconnect, and every override checks for that, so a disconnected
    // wrapper answers as the standard object.
    IAccessibleSource* Source() const { return *m_pSource; }

    // No exception may leave a method a reader calls: without memory, there is no link.
    bool Describe(Link& link) const
    {
        IAccessibleSource* pSource = Source();
        try {
            return pSource != nullptr && pSource->AccessibleLink(link.strName, link.rcScreen, link.strAction);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    bool HasLink() const
    {
        Link link;
        return Describe(link);
    }

    // The link's child id: after the standard object's children; 0 without a link.
    long LinkChildId() const
    {
        long nCount = 0;
        // Three standard children make the link child 4; the count is asked of the standard object
        // on each call, never kept.
        if (!HasLink() || FAILED(m_pInner->get_accChildCount(&nCount)))
            return 0;
        return nCount + 1;
    }

    bool IsLink(const VARIANT& v, Link* pLink = nullptr) const
    {
        // CHILDID_SELF and ids that are not VT_I4 are never the link.
        if (v.vt != VT_I4 || v.lVal == CHILDID_SELF)
            return false;
        const long nLink = LinkChildId();
        if (nLink == 0 || v.lVal != nLink)
            return false;
        // With pLink, the description is fetched again and the result is false if the source no
        // longer gives one.
        return pLink == nullptr || Describe(*pLink);
    }

    // What the link does not have.
    template <typename F>
    HRESULT ForSelf(const VARIANT& v, F call)
    {
        // For the link these members answer DISP_E_MEMBERNOTFOUND; for every other id the call
        // goes to the standard object.
        return IsLink(v) ? DISP_E_MEMBERNOTFOUND : call();
    }

    LONG m_nRef = 1;
    HWND m_hWnd;
    IAccessible* m_pInner;
    std::shared_ptr<IAccessibleSource*> m_pSource;
};

// Answers across processes need COM on the window's thread; it stays for the thread's life.
void EnsureComOnThisThread()
{
    // Tried once per thread whatever CoInitializeEx returns; a failure is not tried again.
    thread_local bool t_bTried = false;
    if (t_bTried)
        return;
    t_bTried = true;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

}  // namespace

// The source pointer sits in a shared cell, so wrappers handed to readers can outlive this answer
// and still see its Disconnect.
CAccessibleAnswer::CAccessibleAnswer(IAccessibleSource* pSource)
    : m_pSource(std::make_shared<IAccessibleSource*>(pSource))
{
}

CAccessibleAnswer::~CAccessibleAnswer()
{
    Disconnect();
}

void CAccessibleAnswer::Disconnect()
{
    *m_pSource = nullptr;
}

bool CAccessibleAnswer::OnGetObject(HWND hWnd, WPARAM wParam, LPARAM lParam, LRESULT* pResult) const
{
    // lParam is compared as a 32-bit LONG because object ids such as OBJID_CLIENT are negative
    // 32-bit values.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || *m_pSource == nullptr)
        return false;
    EnsureComOnThisThread();
    IAccessible* pInner = nullptr;
    if (FAILED(CreateStdAccessibleObject(hWnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&pInner))))
        return false;
    auto* pObject = new CAccessibleObject(hWnd, pInner, m_pSource);
    *pResult = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(pObject));
    // LresultFromObject takes its own reference to the wrapper, so the creator's initial reference
    // is released at once.
    pObject->Release();
    return true;
}

namespace {

// The window property marks a control that already has a name, so a second call can be refused.
const wchar_t kNamedProp[] = L"TnAccessibleName";

// The name of a control that nobody binds: its answer lives in the control's subclass data.
class CNamedControl final : public IAccessibleSource {
public:
    CNamedControl(long nRole, std::function<std::wstring()> name) : m_nRole(nRole), m_name(std::move(name)) {}
    std::wstring AccessibleName() const override { return m_name(); }
    long AccessibleRole() const override { return m_nRole; }

    const CAccessibleAnswer& Answer() const { return m_answer; }

private:
    long m_nRole;
    std::function<std::wstring()> m_name;
    // Declared last, so it is built after the role and the name function; it points at this object
    // and dies with it, which disconnects its wrappers.
    CAccessibleAnswer m_answer{this};
};

LRESULT CALLBACK NamedControlProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, UINT_PTR nIdSubclass,
                                  DWORD_PTR nData)
{
    // The subclass data is the CNamedControl set up by XSetAccessibleName.
    auto* pControl = reinterpret_cast<CNamedControl*>(nData);
    if (nMsg == WM_GETOBJECT) {
        LRESULT nResult = 0;
        if (pControl->Answer().OnGetObject(hWnd, wParam, lParam, &nResult))
            return nResult;
    } else if (nMsg == WM_NCDESTROY) {
        // The property and the subclass are removed before the delete, so no later message reaches
        // the freed object.
        RemovePropW(hWnd, kNamedProp);
        RemoveWindowSubclass(hWnd, NamedControlProc, nIdSubclass);
        delete pControl;
    }
    return DefSubclassProc(hWnd, nMsg, wParam, lParam);
}

}  // namespace

bool XSetAccessibleName(HWND hControl, long nRole, std::function<std::wstring()> name)
{
    if (hControl == nullptr)
        return false;
    // One name per control: a second would replace the first's data without freeing it.
    if (GetPropW(hControl, kNamedProp) != nullptr)
        return false;
    auto* pControl = new CNamedControl(nRole, std::move(name));
    // The subclass is installed before the property, so a failed subclass leaves no mark on the
    // control and the new object is freed.
    if (!SetWindowSubclass(hControl, NamedControlProc, 1, reinterpret_cast<DWORD_PTR>(pControl))) {
        delete pControl;
        return false;
    }
    SetPropW(hControl, kNamedProp, pControl);
    return true;
}
