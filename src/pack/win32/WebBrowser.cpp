#include "pack/win32/WebBrowser.h"

#include <exdispid.h>
#include <ole2.h>

#include "base/Url.h"
#include "platform/CodePage.h"

namespace pack::win32 {

// One object answers as client site, in-place site and frame; it lives as
// long as its WebBrowser, so its reference count only has to be honest.
struct WebBrowser::Site : IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame {
    HWND window = nullptr;
    RECT rect = {};
    LONG references = 1;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&references)); }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (both sites)
    STDMETHODIMP GetWindow(HWND* out) override {
        if (!out) return E_POINTER;
        *out = window;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        if (frame) {
            *frame = this;
            AddRef();
        }
        if (document) *document = nullptr;
        if (position) *position = rect;
        if (clip) *clip = rect;
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = window;
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow
    STDMETHODIMP GetBorder(LPRECT) override { return E_NOTIMPL; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

    // IOleInPlaceFrame
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }
};

// The control's events (DWebBrowserEvents2, through IDispatch). Every
// navigation, of the view and of its frames, asks BeforeNavigate2 first: one
// that leaves the page's site is cancelled. NewWindow2/3 are always
// cancelled. Lives as long as its WebBrowser, like the site.
struct WebBrowser::Events : IDispatch {
    Text page;  // the address the program showed; empty: nothing may be shown
    LONG references = 1;
    HWND window = nullptr;  // the control's window, hidden until a page loaded
    bool wanted = false;    // the view is to be seen
    bool loaded = false;    // a page of the site has been shown

    void Show() { ShowWindow(window, wanted && loaded ? SW_SHOWNA : SW_HIDE); }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&references)); }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        if (!params) return S_OK;
        // Arguments come last to first: BeforeNavigate2(pDisp, URL, Flags,
        // TargetFrameName, PostData, Headers, Cancel), NewWindow2(ppDisp,
        // Cancel), NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl).
        if (id == DISPID_BEFORENAVIGATE2 && params->cArgs == 7) {
            if (!WebViewMayShow(platform::WideToCp936(Address(params->rgvarg[5])), page)) Cancel(params->rgvarg[0]);
        } else if (id == DISPID_NEWWINDOW2 && params->cArgs == 2) {
            Cancel(params->rgvarg[0]);
        } else if (id == DISPID_NEWWINDOW3 && params->cArgs == 5) {
            Cancel(params->rgvarg[3]);
        } else if (id == DISPID_DOCUMENTCOMPLETE && params->cArgs == 2 && !loaded) {
            // DocumentComplete(pDisp, URL): an error page of the control's own
            // (res:, about:) is no page of the site.
            const Text address = platform::WideToCp936(Address(params->rgvarg[0]));
            if (WebViewMayShow(address, page)) {
                loaded = true;
                Show();
            }
        }
        return S_OK;
    }

    static std::wstring Address(const VARIANT& argument) {
        const VARIANT* value = argument.vt == (VT_BYREF | VT_VARIANT) ? argument.pvarVal : &argument;
        if (!value || value->vt != VT_BSTR || !value->bstrVal) return std::wstring();
        return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
    }
    static void Cancel(VARIANT& argument) {
        if (argument.vt == (VT_BYREF | VT_BOOL) && argument.pboolVal) *argument.pboolVal = VARIANT_TRUE;
    }
};

std::unique_ptr<WebBrowser> WebBrowser::Create(HWND parent, const RECT& rect) {
    std::unique_ptr<WebBrowser> browser(new WebBrowser);
    browser->rect_ = rect;
    browser->window_.Reset(CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect.left,
                                           rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                           GetModuleHandleW(nullptr), nullptr));
    if (!browser->window_) return nullptr;
    browser->site_ = std::make_unique<Site>();
    browser->site_->window = browser->window_.Get();
    browser->site_->rect = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                browser->object_.PutVoid())) ||
        FAILED(browser->object_->SetClientSite(static_cast<IOleClientSite*>(browser->site_.get()))) ||
        FAILED(browser->object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                        static_cast<IOleClientSite*>(browser->site_.get()), 0, browser->window_.Get(),
                                        &browser->site_->rect)) ||
        FAILED(browser->object_.As(IID_IWebBrowser2, browser->browser_)))
        return nullptr;  // the destructor lets go of what was made
    // Without the events nothing would hold the view to its site: no view then.
    browser->events_ = std::make_unique<Events>();
    browser->events_->window = browser->window_.Get();
    platform::win32::ComPtr<IConnectionPointContainer> container;
    if (FAILED(browser->browser_.As(IID_IConnectionPointContainer, container))) return nullptr;
    const HRESULT found = container->FindConnectionPoint(DIID_DWebBrowserEvents2, browser->eventSource_.Put());
    container.Reset();
    if (FAILED(found) ||
        FAILED(browser->eventSource_->Advise(static_cast<IDispatch*>(browser->events_.get()), &browser->eventCookie_)))
        return nullptr;
    // Script errors of the page never become dialogs of ours.
    browser->browser_->put_Silent(VARIANT_TRUE);
    return browser;
}

// In this order: the events stop, the control closes and lets go of its
// site, then its window goes.
WebBrowser::~WebBrowser() {
    if (eventSource_ && eventCookie_) eventSource_->Unadvise(eventCookie_);
    eventSource_.Reset();
    browser_.Reset();
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    object_.Reset();
    window_.Reset();
}

void WebBrowser::Place(const RECT& rect, bool visible) {
    if (!EqualRect(&rect, &rect_)) {
        rect_ = rect;
        MoveWindow(window_.Get(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        site_->rect = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
        platform::win32::ComPtr<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(object_.As(IID_IOleInPlaceObject, inPlace))) inPlace->SetObjectRects(&site_->rect, &site_->rect);
    }
    if (visible != events_->wanted) {
        events_->wanted = visible;
        events_->Show();
    }
}

void WebBrowser::Navigate(const std::wstring& address) {
    events_->page = platform::WideToCp936(address);
    const platform::win32::UniqueBstr url(SysAllocString(address.c_str()));
    if (!url) return;
    VARIANT empty;
    VariantInit(&empty);
    browser_->Navigate(url.Get(), &empty, &empty, &empty, &empty);
}

}  // namespace pack::win32
