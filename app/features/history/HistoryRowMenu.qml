import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A row's menu: copy, share, delete. It reports the choice with the row and result it was
// opened for; the system's clock setting is read as it opens. Made on first use.
Menu {
    id: menu
    objectName: "history-menu"
    property Item row: null
    property var result: null
    property bool use24: false
    signal chosen(string value, Item row, var result)
    readonly property FocusReturn focusReturn: FocusReturn { popup: menu }

    function show(forRow, forResult, x, y) {
        row = forRow
        result = forResult
        popup(forRow, x, y)
    }

    onAboutToShow: use24 = ResultText.use24Hour()
    // The entries take the menu's font; they are 36 high, more when a large text size needs it.
    font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
    readonly property real entryHeight: Math.max(36, Math.ceil(fontInfo.height) + 12)
    FontMetrics { id: fontInfo; font: menu.font }
    MenuItem {
        objectName: "history-menu-copy"
        text: "Copy result"
        height: menu.entryHeight
        onTriggered: menu.chosen("copy", menu.row, menu.result)
    }
    MenuItem {
        objectName: "history-menu-share"
        text: "Share result\u2026"
        height: menu.entryHeight
        onTriggered: menu.chosen("share", menu.row, menu.result)
    }
    MenuSeparator { height: 16 }
    MenuItem {
        objectName: "history-menu-delete"
        text: "Delete this test"
        height: menu.entryHeight
        onTriggered: menu.chosen("delete", menu.row, menu.result)
    }
}
