import QtQuick
import QtQuick.Templates as T

// Gives the keyboard focus back, when the target popup has closed, to the item that held it
// when the popup opened. A closing popup leaves the focus on the window's root item, where
// neither the page nor the shell's shortcuts see a key until Tab is pressed.
Connections {
    required property T.Popup popup
    target: popup
    property Item held: null
    property bool heldVisually: false
    function onAboutToShow() {
        const host = popup.parent
        const win = host ? host.Window.window : null
        held = win ? win.activeFocusItem : null
        heldVisually = held !== null && markedByKeyboard(held)
    }
    // Controls tell keyboard focus (visualFocus) apart; other items have no such property. Read
    // untyped: a type assertion here threw for items that are not controls.
    function markedByKeyboard(item) { return item.visualFocus === true }
    function onClosed() {
        const item = held
        held = null
        if (item && item.visible && item.Window.window)
            item.forceActiveFocus(heldVisually ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
}
