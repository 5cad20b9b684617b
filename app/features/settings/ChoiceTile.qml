import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A preference with a fixed set of labelled options: the row shows the current option's label
// and opens a bottom sheet of radio rows; choosing one calls `choose`, closing the sheet any
// other way changes nothing.
SettingsRow {
    id: tile
    property var value
    property var options: []          // [{ value, label }] in display order
    property var choose: function(v) {}
    trailingIcon: "chevrons-up-down"
    subtitle: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === value) return options[i].label
        return ""
    }
    onActivated: {
        sheet.byKeyboard = tile.visualFocus
        sheet.open()
    }

    readonly property alias sheet: sheet
    ChoiceSheet {
        id: sheet
        objectName: tile.objectName + "-sheet"
        heading: tile.title
        options: tile.options
        current: tile.value
        onChosen: (v) => tile.choose(v)
    }
}
