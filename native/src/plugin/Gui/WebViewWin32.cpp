// The Windows web view: WebView2 in a captionless pop-up window that set_parent turns into
// a child of the host's window. Everything runs on the host's main thread and its loop.
#include <shlwapi.h>

#include <string>
#include <utility>

#include "ComObject.h"
#include "Resources.h"
#include "WebView.h"
#include "WebView2Runtime.h"

namespace strobe95 {
namespace {

using namespace webview2;

// Registered once by registerWindowClass, then named in CreateWindowExW.
constexpr const wchar_t* kWindowClass = L"STROBE95WebView";
// Both the navigation check and serve compare URIs against this root; pages under it are answered
// from the in-memory faceplate resources.
constexpr const char* kServedRoot = "https://strobe95.localhost/";
constexpr const wchar_t* kServedFilter = L"https://strobe95.localhost/*";
// Given to bridgeScript as the page's way to post text back, and read here in the
// WebMessageReceived handler.
constexpr const char* kPostExpression = "(text) => window.chrome.webview.postMessage(text)";
constexpr int kPopupSize = 400;               // the pop-up before set_parent places it
constexpr DWORD kStartTimeoutMs = 15000;      // a browser that has not started by then never will
constexpr LONG_PTR kStyleCleared = 0x2F33FFFF;  // without WS_POPUP, WS_CAPTION, WS_SYSMENU, WS_THICKFRAME
constexpr LONG_PTR kStyleSet = 0x50000000;      // WS_CHILD | WS_VISIBLE
constexpr int kAllResourceContexts = 0;

// Two calls: the first returns the needed length, the second writes into a string sized to it;
// empty text gives an empty string.
std::wstring widen(std::string_view text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// With -1 as the length, the count includes the terminating null, hence length - 1; a null pointer
// or a failed count gives an empty string.
std::string narrow(const wchar_t* text) {
  if (!text) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

// A COM object with one Invoke, forwarding to a function.
template <typename Interface, typename... Args>
class Handler final : public ComObject<Handler<Interface, Args...>, Interface> {
 public:
  // ComObject starts the count at 1, so whoever creates a Handler owns one reference and must
  // Release it after registering the handler.
  explicit Handler(std::function<HRESULT(Args...)> invoke) : invoke_(std::move(invoke)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_(args...); }

 private:
  std::function<HRESULT(Args...)> invoke_;
};

// Args cannot be deduced from a lambda, so callers spell out the interface's Invoke parameters.
template <typename Interface, typename... Args, typename Fn>
Interface* makeHandler(Fn&& fn) {
  return new Handler<Interface, Args...>(std::function<HRESULT(Args...)>(std::forward<Fn>(fn)));
}

class Win32WebView final : public WebView {
 public:
  Win32WebView() {
    // Both S_OK and S_FALSE count as success and need a matching CoUninitialize, which the
    // destructor makes only when comInitialised_ is set.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comInitialised_ = SUCCEEDED(com);
    registerWindowClass();
    // this goes in as lpCreateParams, which windowProcedure stores at WM_NCCREATE.
    window_ = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, kPopupSize, kPopupSize, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
  }

  ~Win32WebView() override {
    // The controller is closed before its reference is dropped; COM is uninitialised only after
    // every interface is released.
    if (controller_) {
      controller_->Close();
      controller_->Release();
    }
    if (webView_) webView_->Release();
    if (environment_) environment_->Release();
    if (window_) DestroyWindow(window_);
    if (comInitialised_) CoUninitialize();
  }

  // Starts the browser and waits for it in a local message loop, as the host's own calls
  // expect an editor that either exists or does not when create returns.
  bool start() {
    if (!window_) return false;
    finished_ = false;
    bool& finished = finished_;  // a member: a late answer after the timeout must not reach a dead frame
    // On success the environment is kept with its own reference and a controller is requested for
    // window_. Every path that cannot go further sets finished, so the wait loop ends.
    auto* onEnvironment = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                      ICoreWebView2Environment*>([this, &finished](HRESULT error,
                                                                                  ICoreWebView2Environment* env) {
      if (FAILED(error) || !env) {
        finished = true;
        return S_OK;
      }
      environment_ = env;
      environment_->AddRef();
      auto* onController = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                       ICoreWebView2Controller*>([this, &finished](HRESULT failed,
                                                                                  ICoreWebView2Controller* made) {
        if (SUCCEEDED(failed) && made) {
          controller_ = made;
          controller_->AddRef();
          // get_CoreWebView2 returns an added reference, which the destructor releases.
          controller_->get_CoreWebView2(&webView_);
        }
        finished = true;
        return S_OK;
      });
      // A refused request never runs onController, so finished is set here instead.
      if (FAILED(environment_->CreateCoreWebView2Controller(window_, onController))) finished = true;
      // Drops the creation reference from makeHandler; by COM rules, the runtime holds its own
      // reference to any handler it keeps.
      onController->Release();
      return S_OK;
    });
    const bool started = createEnvironment(onEnvironment);
    onEnvironment->Release();
    // A false result means no callback will come, so the loop is not entered.
    if (!started) return false;
    const DWORD begin = GetTickCount();
    MSG message;
    // The runtime's callbacks arrive through this thread's messages, so the loop pumps them until
    // finished or timeout. MsgWaitForMultipleObjects sleeps up to 10 ms or until input, rather
    // than spinning. The unsigned subtraction stays correct across a GetTickCount wrap.
    while (!finished && GetTickCount() - begin < kStartTimeoutMs) {
      if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      }
    }
    // A timeout or a failure leaves webView_ null; any environment or controller already obtained
    // is released by the destructor.
    if (!webView_) return false;
    configure();
    return true;
  }

  void load() override {
    // Registered before Navigate, so the bridge script runs in the first document and in every one
    // created after it.
    webView_->AddScriptToExecuteOnDocumentCreated(widen(bridgeScript(kPostExpression)).c_str(), nullptr);
    webView_->Navigate(widen(kServedRoot).c_str());
  }

  // A handler exists only when done is given. The runtime's answer is the script's result as JSON
  // text, and a failure gives done an empty string.
  void evaluate(const std::string& script, ScriptResult done) override {
    ICoreWebView2ExecuteScriptCompletedHandler* handler = nullptr;
    if (done) {
      handler = makeHandler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
          [done = std::move(done)](HRESULT error, LPCWSTR json) {
            done(SUCCEEDED(error) ? narrow(json) : std::string());
            return S_OK;
          });
    }
    const HRESULT queued = webView_->ExecuteScript(widen(script).c_str(), handler);
    // A script the runtime refused never completes: its caller still hears, with no result.
    if (FAILED(queued) && handler) handler->Invoke(queued, nullptr);
    // Our creation reference; the runtime keeps its own while the script is pending.
    if (handler) handler->Release();
  }

  bool embed(const clap_window& parent) override {
    const auto parentWindow = static_cast<HWND>(parent.win32);
    if (!parentWindow || !window_) return false;
    // The pop-up becomes a child: popup and frame styles are cleared, child styles are set, and
    // SWP_FRAMECHANGED makes the new style take effect.
    SetParent(window_, parentWindow);
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    SetWindowLongPtrW(window_, GWL_STYLE, (style & kStyleCleared) | kStyleSet);
    RECT client{};
    GetClientRect(parentWindow, &client);
    // Sizing to the parent's client area sends WM_SIZE, and windowProcedure then fits the
    // controller's bounds to it.
    SetWindowPos(window_, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    controller_->NotifyParentWindowPositionChanged();
    return true;
  }

  // Both the window and the controller are switched, so the browser also stops drawing while
  // hidden.
  void setVisible(bool visible) override {
    ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
    controller_->put_IsVisible(visible ? TRUE : FALSE);
  }

 private:
  void configure() {
    ICoreWebView2Settings* settings = nullptr;
    if (SUCCEEDED(webView_->get_Settings(&settings)) && settings) {
      settings->put_AreDevToolsEnabled(FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->Release();
    }
    // One token serves every registration, as none of these handlers is removed here.
    EventRegistrationToken token{};
    auto* onResource = makeHandler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebResourceRequestedEventArgs*>(
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return serve(args); });
    webView_->add_WebResourceRequested(onResource, &token);
    onResource->Release();
    // WebResourceRequested fires only for URIs matching an added filter, so this limits serve to
    // the served root.
    webView_->AddWebResourceRequestedFilter(kServedFilter, kAllResourceContexts);

    auto* onNavigation = makeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                     ICoreWebView2NavigationStartingEventArgs*>(
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          LPWSTR uri = nullptr;
          args->get_Uri(&uri);
          // Any navigation bridge::isAllowedNavigation rejects is cancelled. CoTaskMemFree frees
          // the runtime's string and also accepts null.
          if (!bridge::isAllowedNavigation(kServedRoot, narrow(uri))) args->put_Cancel(TRUE);
          CoTaskMemFree(uri);
          return S_OK;
        });
    webView_->add_NavigationStarting(onNavigation, &token);
    onNavigation->Release();

    auto* onNewWindow = makeHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          args->put_Handled(TRUE);  // handled by opening nothing
          return S_OK;
        });
    webView_->add_NewWindowRequested(onNewWindow, &token);
    onNewWindow->Release();

    auto* onMessage = makeHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                  ICoreWebView2WebMessageReceivedEventArgs*>(
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          LPWSTR text = nullptr;
          // Only string messages reach receive; TryGetWebMessageAsString fails for other JSON
          // values, which are dropped.
          if (SUCCEEDED(args->TryGetWebMessageAsString(&text)) && text) receive(narrow(text));
          CoTaskMemFree(text);
          return S_OK;
        });
    webView_->add_WebMessageReceived(onMessage, &token);
    onMessage->Release();
  }

  // Maps the request URI to a path under the served root. A known resource is answered with status
  // 200, an in-memory stream and its headers joined with CRLF; anything else gets the not-found
  // status and reason. It always returns S_OK, so a failure here never fails the runtime's event.
  HRESULT serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2WebResourceRequest* request = nullptr;
    if (FAILED(args->get_Request(&request)) || !request) return S_OK;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    // Only the URI is needed, so the request is released at once.
    request->Release();
    const auto path = bridge::servedPath(kServedRoot, narrow(uri));
    CoTaskMemFree(uri);
    const FaceplateResource* resource = path ? fetchFaceplateResource(*path) : nullptr;
    IStream* stream = nullptr;
    std::string headers;
    ICoreWebView2WebResourceResponse* response = nullptr;
    if (resource) {
      stream = SHCreateMemStream(resource->bytes.data(), static_cast<UINT>(resource->bytes.size()));
      for (const auto& [name, value] : responseHeaders(*resource)) headers += name + ": " + value + "\r\n";
      environment_->CreateWebResourceResponse(stream, 200, L"OK", widen(headers).c_str(), &response);
    } else {
      environment_->CreateWebResourceResponse(nullptr, kNotFoundStatus, widen(kNotFoundReason).c_str(), L"",
                                              &response);
    }
    if (response) {
      args->put_Response(response);
      response->Release();
    }
    // The response holds what it needs of the stream, so our reference from SHCreateMemStream is
    // dropped here.
    if (stream) stream->Release();
    return S_OK;
  }

  static void registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // a second registration fails harmlessly
  }

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the create parameters and comes before any WM_SIZE, so the pointer is
    // stored before it is needed; messages sent earlier still see a null self.
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32WebView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Keeps the browser filling the window on every resize, including the one embed causes; before
    // the controller exists, the resize is left to DefWindowProcW.
    if (message == WM_SIZE && self && self->controller_) {
      RECT bounds{};
      GetClientRect(window, &bounds);
      self->controller_->put_Bounds(bounds);
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  ICoreWebView2Environment* environment_ = nullptr;
  ICoreWebView2Controller* controller_ = nullptr;
  ICoreWebView2* webView_ = nullptr;
  bool comInitialised_ = false;
  bool finished_ = false;
};

}  // namespace

bool webViewFitsProcess() { return true; }

std::unique_ptr<WebView> openWebView() {
  auto view = std::make_unique<Win32WebView>();
  // A failed start returns null; destroying view then releases whatever start had obtained.
  if (!view->start()) return nullptr;
  return view;
}

}  // namespace strobe95
