import QtQuick

// A page title as assistive technology hears it: a heading. A text item is always static text
// to it, whatever role it is given, so this mark lies over the title (which is left out) and
// carries the role and the title's words.
Item {
    property string text: ""
    anchors.fill: parent
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
