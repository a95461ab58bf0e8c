/*
 * Hosts the system's WebBrowser control in a child window of its own. Create makes the window,
 * then the site through which the control asks about its surroundings, then the control, and
 * activates it in place. Place keeps the window, the site's rectangle and the control's rectangle
 * in step, and Navigate loads an address. The thread that calls Create must have initialised OLE,
 * and the control is used on that thread.
 */
#include "ui/pack/win32/WebBrowser.h"

#include <ole2.h>

namespace pack::win32 {

// One object answers as client site, in-place site and frame; it lives as
// long as its WebBrowser, so its reference count only has to be honest.
struct WebBrowser::Site : IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame {
    HWND window = nullptr;
    // In the child window's own coordinates, so it starts at 0,0.
    RECT rect = {};
    LONG references = 1;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Each base carries its own IUnknown, so the casts choose which one is handed out.
        // IUnknown must give the same pointer at every request, because COM compares those
        // pointers to tell objects apart.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else return E_NOINTERFACE;
        // The caller receives a reference of its own and must release it.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    // Reaching zero deletes nothing; the unique_ptr in WebBrowser owns the site.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&references)); }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override {
        // The out pointer is cleared even on failure, as COM callers expect.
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
            // The frame pointer is handed out as a counted reference, just as from QueryInterface.
            AddRef();
        }
        // A null document window tells the control that the frame serves as the document window
        // too.
        if (document) *document = nullptr;
        // Position and clip are the same rectangle, so the control fills the whole child window.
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

// Returns null when a step fails. The chain stops at the first failure, and its order matters: the
// control needs its site before the activating verb, which asks that site for the window and the
// rectangles.
std::unique_ptr<WebBrowser> WebBrowser::Create(HWND parent, const RECT& rect) {
    std::unique_ptr<WebBrowser> browser(new WebBrowser);
    browser->rect_ = rect;
    browser->window_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                       rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!browser->window_) return nullptr;
    browser->site_ = std::make_unique<Site>();
    browser->site_->window = browser->window_;
    // The same size moved to the origin: a rect of 100,50 to 500,350 gives 0,0 to 400,300.
    browser->site_->rect = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&browser->object_))) ||
        FAILED(browser->object_->SetClientSite(static_cast<IOleClientSite*>(browser->site_.get()))) ||
        FAILED(browser->object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                        static_cast<IOleClientSite*>(browser->site_.get()), 0, browser->window_,
                                        &browser->site_->rect)) ||
        FAILED(browser->object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser->browser_))))
        return nullptr;  // the destructor lets go of what was made
    // Script errors of the page never become dialogs of ours.
    browser->browser_->put_Silent(VARIANT_TRUE);
    return browser;
}

// Closing comes while the site and the window still exist, because the control calls back into the
// site as it deactivates. Taking the site away then makes the control drop its references before
// site_ is destroyed, which happens after this body. The window goes last.
WebBrowser::~WebBrowser() {
    if (browser_) browser_->Release();
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_->Release();
    }
    if (window_) DestroyWindow(window_);
}

void WebBrowser::Place(const RECT& rect, bool visible) {
    // An unchanged rectangle skips the move, so calling this repeatedly costs little.
    if (!EqualRect(&rect, &rect_)) {
        rect_ = rect;
        MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        site_->rect = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
            // Moving the child window does not resize the control inside it; it has to be told its
            // new rectangles.
            inPlace->SetObjectRects(&site_->rect, &site_->rect);
            inPlace->Release();
        }
    }
    // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
    if (visible != visible_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
    visible_ = visible;
}

// The call needs a BSTR, which stays ours and is freed afterwards. The empty variants leave flags,
// target frame, post data and headers at their defaults. The result is not looked at, so a refused
// address goes unreported, as does a failed allocation.
void WebBrowser::Navigate(const std::wstring& address) {
    BSTR url = SysAllocString(address.c_str());
    if (!url) return;
    VARIANT empty;
    VariantInit(&empty);
    browser_->Navigate(url, &empty, &empty, &empty, &empty);
    SysFreeString(url);
}

}  // namespace pack::win32
