/*
 * Hosts the plugin's editor in a top-level Win32 window and ties it to the standalone host.
 * Construction registers the message handlers, creates the window and the settings dialog, and
 * starts an 8 ms timer that drives the host's main-thread service. It then restores stored
 * settings or takes first-launch defaults, embeds the editor, installs the host callbacks, and
 * only then starts MIDI and audio. Audio error reports are queued under a mutex and shown on the
 * main thread through a posted message. WM_DESTROY saves settings with the last normal-state
 * geometry, detaches the callbacks, destroys the editor and shuts the host down before posting
 * quit.
 */
#include "MainWindow.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "DebugOutput.h"
#include "SettingsWindow.h"
#include "StateCommands.h"
#include "StateFileDialog.h"
#include "SystemDefaults.h"
#include "WideText.h"

namespace strobe95::standalone::windows_standalone {
namespace {

namespace fs = std::filesystem;

// WM_TIMER compares against this id, so any other timer still reaches DefWindowProcW.
constexpr UINT_PTR kServiceTimerId = 1;
// Asks for about 125 services a second; WM_TIMER is a low-priority message, so the real rate can
// be lower while the queue is busy.
constexpr UINT kServicePeriodMs = 8;
// Width in device-independent pixels, multiplied by scale() and rounded; at scale 1.5 this gives a
// 750 px client width.
constexpr int kEditorlessWidthDip = 500;
// Room for the note that replaces the faceplate; the plain window would have no height.
constexpr int kEditorlessHeightDip = 120;
// Without WS_THICKFRAME and WS_MAXIMIZEBOX the user can neither drag the border nor maximise. It
// is used when the editor cannot resize or is absent.
constexpr DWORD kFixedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr const wchar_t* kNoFaceplateText =
    L"The faceplate needs the Microsoft Edge WebView2 Runtime, which is not installed.\n"
    L"STROBE-95 still plays from MIDI; its settings and state are in the window menu.";

// Set in the constructor and cleared in the destructor and onDestroy. Callers of current() must
// handle null before construction and after destruction.
MainWindow* gMainWindow = nullptr;  // main thread

std::string systemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
  // buffer. A zero length means no message was found for the code.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // An unknown code falls back to text such as "error 1400". System text is kept as returned,
  // including any trailing line break.
  std::string text = length ? toUtf8(std::wstring_view(buffer, length)) : fmt::format("error {}", code);
  // A buffer allocated by FormatMessageW must be released with LocalFree.
  if (buffer) LocalFree(buffer);
  return text;
}

void showError(HWND owner, const std::string& text) {
  MessageBoxW(owner, toWide(text).c_str(), nullptr, MB_ICONERROR);
}

}  // namespace

MainWindow* MainWindow::current() { return gMainWindow; }

MainWindow::MainWindow(std::shared_ptr<Clap::Plugin> plugin, int showCommand)
    : host_(&StandaloneHost::instance()), plugin_(std::move(plugin)) {
  // A null plugin leaves both pointers null, so the window is built in its editorless form.
  clapPlugin_ = plugin_ ? plugin_->plugin() : nullptr;
  gui_ = plugin_ ? plugin_->extensions().gui : nullptr;
  // Published before build() so that anything asking for the current window during construction
  // finds it.
  gMainWindow = this;
  build(showCommand);
}

MainWindow::~MainWindow() {
  if (gMainWindow == this) gMainWindow = nullptr;
}

// Lets the message loop route keyboard navigation to the settings dialog through IsDialogMessageW.
HWND MainWindow::settingsHandle() const { return settingsWindow_ ? settingsWindow_->handle() : nullptr; }

// Opening never closes: a visible dialog is brought to the front. The system-menu command instead
// toggles.
void MainWindow::openSettingsWindow() {
  if (!settingsWindow_) return;
  if (settingsWindow_->isVisible()) {
    SetForegroundWindow(settingsWindow_->handle());
  } else {
    settingsWindow_->open();
  }
}

void MainWindow::toggleSettingsWindow() {
  if (!settingsWindow_) return;
  if (settingsWindow_->isVisible()) {
    // A visible dialog is closed through cancel rather than being left open.
    settingsWindow_->cancel();
  } else {
    settingsWindow_->open();
  }
}

// --- Building ------------------------------------------------------------------------

void MainWindow::build(int showCommand) {
  // Handlers must be registered before the window exists, or WM_CREATE would arrive without
  // addSystemMenuItems.
  installHandlers();
  if (!createWindow(kMainWindowTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, nullptr)) {
    // GetLastError is read right away, before any other call can overwrite it.
    throw std::runtime_error(fmt::format("Unable to create the main window: {}", systemErrorText(GetLastError())));
  }
  settingsWindow_ = std::make_unique<SettingsWindow>(*this, *host_);

  // A failed timer is only logged, but then mainThreadService is never called.
  timer_ = SetTimer(handle(), kServiceTimerId, kServicePeriodMs, nullptr);
  if (!timer_) writeDebugOutput(fmt::format("{}\n", systemErrorText(GetLastError())));

  if (host_->loadSettings()) {
    if (host_->settings().window) {
      const WindowPlacement& stored = *host_->settings().window;
      // The stored width and height become a RECT; for example x=100, y=50, 800×600 gives {100,
      // 50, 900, 650}.
      restoredRect_ = {stored.x, stored.y, stored.x + int32_t(stored.width), stored.y + int32_t(stored.height)};
      haveRestoredRect_ = true;
    }
    host_->applySettings();
  } else {
    takeFirstLaunchDefaults();
  }

  embedEditor();
  installHostCallbacks();
  // Audio and MIDI start only after the callbacks exist, so errors raised at startup reach
  // reportAudioError.
  host_->startMidi();
  host_->startAudioWithCurrentChoice();
  // A show command of 0 (SW_HIDE) becomes SW_SHOWNORMAL, so the window never starts hidden.
  ShowWindow(handle(), showCommand != 0 ? showCommand : SW_SHOWNORMAL);
}

void MainWindow::takeFirstLaunchDefaults() {
  host_->selectAudioApi("");
  chooseSystemDefaults(*host_);
  try {
    // Whether the save returns false or throws, the failure is only logged.
    if (!host_->saveSettings()) writeDebugOutput("Unable to save the settings file\n");
  } catch (const std::exception& error) {
    // An unwritable settings folder costs only the memory of this run's choices.
    writeDebugOutput(fmt::format("Unable to save the settings file: {}\n", error.what()));
  }
}

void MainWindow::useFixedStyle() {
  // A style change reaches the frame only once SWP_FRAMECHANGED makes the system recompute the
  // non-client area.
  SetWindowLongPtrW(handle(), GWL_STYLE, LONG_PTR(kFixedStyle));
  SetWindowPos(handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void MainWindow::setClientSize(int width, int height) {
  // Converts the wanted client size into the outer window size for this window's style.
  const SIZE size = windowSizeForClient(handle(), width, height);
  SetWindowPos(handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::embedEditor() {
  // An editor without Win32 embedding is treated the same as having no editor.
  if (gui_ && !gui_->is_api_supported(clapPlugin_, CLAP_WINDOW_API_WIN32, false)) {
    writeDebugOutput("CLAP_WINDOW_API_WIN32 is not supported\n");
    gui_ = nullptr;
  }
  // An editor that cannot be created is no editor: nothing else may be asked of it.
  if (gui_ && !gui_->create(clapPlugin_, CLAP_WINDOW_API_WIN32, false)) gui_ = nullptr;
  if (gui_) {
    gui_->set_scale(clapPlugin_, scale());
    const bool resizable = gui_->can_resize(clapPlugin_);
    // The stored rectangle is applied only to a resizable editor, only if it is non-empty, and
    // only if it overlaps some monitor. MONITOR_DEFAULTTONULL returns null when nothing overlaps,
    // so a window saved on a disconnected screen keeps the default position.
    if (!resizable) {
      useFixedStyle();
    } else if (haveRestoredRect_ && restoredRect_.right > restoredRect_.left &&
               restoredRect_.bottom > restoredRect_.top &&
               MonitorFromRect(&restoredRect_, MONITOR_DEFAULTTONULL) != nullptr) {
      SetWindowPos(handle(), nullptr, restoredRect_.left, restoredRect_.top, restoredRect_.right - restoredRect_.left,
                   restoredRect_.bottom - restoredRect_.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    // When the editor reports a size, it replaces the restored size while the restored position
    // stays.
    if (gui_->get_size(clapPlugin_, &width, &height)) setClientSize(int(width), int(height));
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = handle();
    // If set_parent fails, gui_ stays set but the note layout below is used and painted.
    editorShown_ = gui_->set_parent(clapPlugin_, &window);
    if (editorShown_) return;
  } else {
    useFixedStyle();
  }
  // No faceplate to show: the window carries a short note instead.
  const SIZE size = windowSizeForClient(handle(), int(std::lround(scale() * kEditorlessWidthDip)),
                                        int(std::lround(scale() * kEditorlessHeightDip)));
  RECT window{};
  GetWindowRect(handle(), &window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& area = monitor.rcWork;
  int x = window.left;
  int y = window.top;
  // The window is centred in the nearest monitor's work area only if it fits. For example, a
  // 1920-pixel-wide area and a 516-pixel-wide window give x = 702. Otherwise the current top-left
  // corner is kept.
  if (area.right - area.left > size.cx && area.bottom - area.top > size.cy) {
    x = area.left + (area.right - area.left - size.cx) / 2;
    y = area.top + (area.bottom - area.top - size.cy) / 2;
  }
  SetWindowPos(handle(), nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::addSystemMenuItems() {
  // FALSE returns the window's own modifiable copy of the system menu.
  HMENU menu = GetSystemMenu(handle(), FALSE);
  if (!menu) return;
  // The check mark reflects persistence at creation; WM_INITMENUPOPUP refreshes it on each
  // opening.
  const bool session = host_->pluginStatePersistence() == kPersistSession;
  struct Item {
    UINT flags;
    WPARAM id;
    const wchar_t* text;
  };
  const Item items[] = {
      {MF_STRING, kCommandSettings, L"Audio/MIDI Settings"},
      {MF_SEPARATOR, 0, nullptr},
      {MF_STRING, kCommandSaveState, L"Save state..."},
      {MF_STRING, kCommandLoadState, L"Load state..."},
      {MF_STRING, kCommandResetState, L"Reset state"},
      {MF_SEPARATOR, 0, nullptr},
      {MF_STRING | UINT(session ? MF_CHECKED : MF_UNCHECKED), kCommandRestoreSession, L"Restore last session"},
      {MF_SEPARATOR, 0, nullptr},
  };
  // Items are inserted from position 0, so they sit above the standard Restore, Move and Close
  // entries.
  UINT position = 0;
  for (const Item& item : items) InsertMenuW(menu, position++, MF_BYPOSITION | item.flags, item.id, item.text);
}

void MainWindow::installHostCallbacks() {
  HostCallbacks& callbacks = host_->callbacks;
  callbacks.guiResize = [this](uint32_t width, uint32_t height) {
    // Plugin resize requests are ignored while minimised or maximised, yet still reported as
    // accepted.
    if (!IsIconic(handle()) && !IsZoomed(handle())) setClientSize(int(width), int(height));
    return true;
  };
  callbacks.appearanceChanged = [this] {
    if (settingsWindow_) settingsWindow_->applyAppearance();
  };
  callbacks.deviceListChanged = [this] {
    if (settingsWindow_) settingsWindow_->refreshDevices();
  };
  callbacks.settingsStatusChanged = [this] {
    if (settingsWindow_ && settingsWindow_->isVisible()) settingsWindow_->refreshStatus();
  };
  callbacks.audioHealthy = [this] {
    std::lock_guard<std::mutex> lock(errorLock_);
    // Forgetting the last shown error lets the same message appear again after audio recovers.
    lastShownError_.clear();
  };
  callbacks.errorReport = [this](const std::string& message) { reportAudioError(message); };
}

void MainWindow::clearHostCallbacks() {
  host_->callbacks = HostCallbacks{};  // every one of them is the windows'
}

// --- Messages ------------------------------------------------------------------------

void MainWindow::installHandlers() {
  on(WM_CREATE, [this](WPARAM, LPARAM) -> LRESULT {
    addSystemMenuItems();
    return 0;
  });
  on(WM_SYSCOMMAND, [this](WPARAM command, LPARAM lParam) -> LRESULT {
    // Every id up to kCommandRestoreSession is run as one of this window's commands. Larger ids,
    // such as the system's SC_ codes, go to DefWindowProcW.
    if (command <= kCommandRestoreSession) {
      runCommand(command);
      return 0;
    }
    return DefWindowProcW(handle(), WM_SYSCOMMAND, command, lParam);
  });
  on(WM_INITMENUPOPUP, [this](WPARAM menu, LPARAM lParam) -> LRESULT {
    // A nonzero high word means the popup being opened is the window menu.
    if (HIWORD(lParam)) {
      const bool session = host_ && host_->pluginStatePersistence() == kPersistSession;
      CheckMenuItem(reinterpret_cast<HMENU>(menu), UINT(kCommandRestoreSession),
                    MF_BYCOMMAND | UINT(session ? MF_CHECKED : MF_UNCHECKED));
    }
    return DefWindowProcW(handle(), WM_INITMENUPOPUP, menu, lParam);
  });
  on(WM_WINDOWPOSCHANGED, [this](WPARAM, LPARAM lParam) -> LRESULT {
    const auto& position = *reinterpret_cast<const WINDOWPOS*>(lParam);
    if (gui_) {
      if (position.flags & SWP_SHOWWINDOW) gui_->show(clapPlugin_);
      if (position.flags & SWP_HIDEWINDOW) gui_->hide(clapPlugin_);
    }
    RECT client{};
    GetClientRect(handle(), &client);
    const bool minimised = IsIconic(handle());
    // The editor resizes only while the window is not minimised, the client area is non-empty, and
    // the editor allows resizing. adjust_size may round the client size to one the editor accepts.
    if (gui_ && !minimised && client.right > 0 && client.bottom > 0 && gui_->can_resize(clapPlugin_)) {
      uint32_t width = uint32_t(client.right);
      uint32_t height = uint32_t(client.bottom);
      gui_->adjust_size(clapPlugin_, &width, &height);
      gui_->set_size(clapPlugin_, width, height);
    }
    // Geometry is tracked only in the normal state, so maximising or minimising never overwrites
    // the size that gets saved.
    if (!minimised && !IsZoomed(handle())) {
      restoredRect_ = windowRect_;
      haveRestoredRect_ = true;
    }
    // The centred note depends on the client rectangle, so the whole area is repainted after every
    // move or size change.
    if (!editorShown_) InvalidateRect(handle(), nullptr, TRUE);
    return 0;
  });
  on(WM_EXITSIZEMOVE, [this](WPARAM, LPARAM) -> LRESULT {
    // Settings are written once at the end of each drag or resize, not on every step.
    saveSettingsWithGeometry();
    return 0;
  });
  on(WM_DPICHANGED, [this](WPARAM, LPARAM) -> LRESULT {
    if (gui_) gui_->set_scale(clapPlugin_, scale());
    // The system's suggestion keeps the window on the same spot at the new size.
    SetWindowPos(handle(), nullptr, suggestedRect_.left, suggestedRect_.top, suggestedRect_.right - suggestedRect_.left,
                 suggestedRect_.bottom - suggestedRect_.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  });
  on(WM_TIMER, [this](WPARAM id, LPARAM lParam) -> LRESULT {
    if (id == kServiceTimerId && host_) {
      host_->mainThreadService();
      return 0;
    }
    return DefWindowProcW(handle(), WM_TIMER, id, lParam);
  });
  on(WM_PAINT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (editorShown_) return DefWindowProcW(handle(), WM_PAINT, wParam, lParam);
    paintWithoutEditor();
    return 0;
  });
  on(kShowAudioErrorMessage, [this](WPARAM, LPARAM) -> LRESULT {
    showPendingAudioError();
    return 0;
  });
  on(kSettingsHiddenMessage, [](WPARAM, LPARAM) -> LRESULT {
    // The plugin of this program offers no standalone-features table to tell.
    return 0;
  });
  on(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
    onDestroy();
    return 0;
  });
}

void MainWindow::paintWithoutEditor() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(handle(), &paint);
  RECT client{};
  GetClientRect(handle(), &client);
  // The margin is 16 device-independent pixels; at scale 1.5 it becomes 24 px.
  const int margin = int(std::lround(scale() * 16));
  InflateRect(&client, -margin, -margin);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr;
  // The message font is taken for this window's DPI; if that fails, the stock GUI font is used and
  // nothing is deleted.
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi())) {
    font = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  HGDIOBJ previous = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0xE0, 0xE0, 0xE0));
  DrawTextW(dc, kNoFaceplateText, -1, &client, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  // The created font is deselected before DeleteObject, since a font still selected into a DC must
  // not be deleted.
  SelectObject(dc, previous);
  if (font) DeleteObject(font);
  EndPaint(handle(), &paint);
}

// --- Commands ------------------------------------------------------------------------

void MainWindow::runCommand(WPARAM command) {
  switch (command) {
    case kCommandSettings: toggleSettingsWindow(); break;
    case kCommandSaveState: saveStateFile(); break;
    case kCommandLoadState: loadStateFile(); break;
    case kCommandResetState: resetState(); break;
    case kCommandRestoreSession: toggleSessionRestore(); break;
    default: break;
  }
}

void MainWindow::saveStateFile() {
  const auto picked = chooseStateFile(handle(), StateFileDialogKind::Save);
  if (!picked) return;
  if (const auto failure = standalone::saveStateFile(*host_, *picked)) showError(handle(), *failure);
}

void MainWindow::loadStateFile() {
  const auto picked = chooseStateFile(handle(), StateFileDialogKind::Open);
  if (!picked) return;
  if (const auto failure = standalone::loadStateFile(*host_, *picked)) showError(handle(), *failure);
}

void MainWindow::resetState() {
  if (const auto failure = standalone::resetState(*host_)) showError(handle(), *failure);
}

void MainWindow::toggleSessionRestore() {
  // The toggle returns the new state, and the check mark is updated at once.
  const bool session = standalone::toggleSessionRestore(*host_);
  CheckMenuItem(GetSystemMenu(handle(), FALSE), UINT(kCommandRestoreSession),
                MF_BYCOMMAND | UINT(session ? MF_CHECKED : MF_UNCHECKED));
}

// --- Audio errors --------------------------------------------------------------------

void MainWindow::reportAudioError(const std::string& message) {
  std::lock_guard<std::mutex> lock(errorLock_);
  // A report equal to the pending or last shown message is dropped, so a repeating error produces
  // one box. A newer message replaces the pending one and posts again.
  if (message == pendingError_ || message == lastShownError_) return;
  pendingError_ = message;
  PostMessageW(handle(), kShowAudioErrorMessage, 0, 0);
}

void MainWindow::showPendingAudioError() {
  // MessageBoxW runs its own message loop, so further posts can arrive while a box is open. Those
  // return here without touching pendingError_.
  if (errorShowing_) return;
  std::string message;
  {
    std::lock_guard<std::mutex> lock(errorLock_);
    message = std::move(pendingError_);
    pendingError_.clear();
    // Recording the message before the box appears drops repeats reported while the box is open.
    lastShownError_ = message;
  }
  if (message.empty()) return;
  errorShowing_ = true;
  showError(handle(), fmt::format("Unable to configure audio: {}", message));
  errorShowing_ = false;
}

// --- Shutdown ------------------------------------------------------------------------

bool MainWindow::saveSettingsWithGeometry() {
  if (!host_) return false;
  if (haveRestoredRect_) {
    // A negative width or height is clamped to 0 before the unsigned conversion.
    storeWindowPlacement(host_->settings(),
                         WindowPlacement{restoredRect_.left, restoredRect_.top,
                                         uint32_t(std::max(0L, restoredRect_.right - restoredRect_.left)),
                                         uint32_t(std::max(0L, restoredRect_.bottom - restoredRect_.top))});
  }
  try {
    return host_->saveSettings();
  } catch (const std::exception& error) {
    writeDebugOutput(fmt::format("Unable to save the settings file: {}\n", error.what()));
    return false;
  }
}

void MainWindow::onDestroy() {
  // host_ is null after the first run, so a repeated WM_DESTROY returns at once.
  if (!host_) return;
  saveSettingsWithGeometry();
  // The callbacks are detached before the editor and plugin are released, so the host cannot call
  // into a half-dismantled window.
  clearHostCallbacks();
  if (gMainWindow == this) gMainWindow = nullptr;
  if (gui_) gui_->destroy(clapPlugin_);
  gui_ = nullptr;
  editorShown_ = false;
  if (timer_ && !KillTimer(handle(), timer_)) writeDebugOutput(fmt::format("{}\n", systemErrorText(GetLastError())));
  timer_ = 0;
  settingsWindow_.reset();
  clapPlugin_ = nullptr;
  plugin_.reset();
  host_ = nullptr;
  StandaloneHost::shutdown();
  // The quit message ends the message loop with exit code 0.
  PostQuitMessage(0);
}

}  // namespace strobe95::standalone::windows_standalone
