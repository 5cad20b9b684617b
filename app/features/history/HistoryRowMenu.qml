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

    function show(forRow, forResult, x, y) {
        row = forRow
        result = forResult
        popup(forRow, x, y)
    }

    onAboutToShow: use24 = ResultText.use24Hour()
    MenuItem {
        objectName: "history-menu-copy"
        text: "Copy result"
        height: 36
        onTriggered: menu.chosen("copy", menu.row, menu.result)
    }
    MenuItem {
        objectName: "history-menu-share"
        text: "Share result\u2026"
        height: 36
        onTriggered: menu.chosen("share", menu.row, menu.result)
    }
    MenuSeparator { height: 16 }
    MenuItem {
        objectName: "history-menu-delete"
        text: "Delete this test"
        height: 36
        onTriggered: menu.chosen("delete", menu.row, menu.result)
    }
}
