#pragma once
// Base class of the host's top-level windows: one window class, DPI-scaled creation, a child
// content window that fills the client area, and the title bar following the app theme.
#include <windows.h>

#include <string>

namespace vlm::win32 {

class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Origin and size in 96-DPI units; true when the window exists and OnCreated succeeded.
  bool Create(const std::wstring& title, POINT origin, SIZE size);
  void Show();
  void Destroy();
  void SetContent(HWND content);
  HWND GetHandle() const { return window_; }
  RECT GetClientArea() const;
  void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual bool OnCreated() { return true; }
  virtual void OnDestroying() {}

  HWND content_ = nullptr;

 private:
  bool quitWhenClosed_ = false;
  HWND window_ = nullptr;
};

// Dark or light title bar from the user's app theme; unchanged when the value is unreadable.
void ApplyWindowTheme(HWND window);

}  // namespace vlm::win32
