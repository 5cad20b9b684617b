#pragma once
// A stand-in XEmbed tray for tests on an X server (xcb, no Qt), so that a tray can come and go
// in ways a real one does only by chance.
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace vlm::test {

// An XEmbed tray manager of our own on an X connection of its own: it takes the tray selection
// with a window and announces itself as a tray does ("MANAGER" on the root window), and it
// leaves in the ways a tray can: its window destroyed, or its client gone. One thread only.
class FakeTrayManager {
 public:
  FakeTrayManager() : x_(xcb_connect(nullptr, &screen_)) {
    if (xcb_connection_has_error(x_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x_));
    for (int i = 0; i < screen_; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    selection_ = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screen_));
    manager_ = atom("MANAGER");
  }
  ~FakeTrayManager() { closeConnection(); }
  bool connected() const { return x_ && !xcb_connection_has_error(x_); }

  // A new window takes the selection, whoever had it.
  xcb_window_t take() {
    const xcb_window_t w = xcb_generate_id(x_);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, w, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_set_selection_owner(x_, w, selection_, XCB_CURRENT_TIME);
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = root_;
    announce.type = manager_;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection_;
    announce.data.data32[2] = w;
    xcb_send_event(x_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
    xcb_flush(x_);
    return w;
  }

  // Returns once the X server has destroyed it.
  void destroy(xcb_window_t w) {
    xcb_destroy_window(x_, w);
    sync();
  }

  void closeConnection() {
    if (x_) xcb_disconnect(x_);
    x_ = nullptr;
  }

  // Whether anyone owns the tray selection now.
  bool anyTray() {
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(x_, xcb_get_selection_owner(x_, selection_), nullptr);
    const bool owned = r && r->owner != XCB_WINDOW_NONE;
    std::free(r);
    return owned;
  }

 private:
  xcb_atom_t atom(const std::string& name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }
  void sync() { std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

  int screen_ = 0;
  xcb_connection_t* x_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  xcb_atom_t manager_ = XCB_ATOM_NONE;
};

}  // namespace vlm::test
