import QtQuick
import QtQuick.Controls.Basic
import Velmora

// "Licences": the app's name, version and logo, the maker's notice, and every package the app
// is built with and the number of its licences; a package opens its licence texts.
FullPage {
    id: page
    objectName: "credits-page"
    title: Credits.pageTitle
    property var version: null      // text, or null when unknown
    readonly property var packages: Credits.packages()

    function openPackage(name) {
        const comp = Qt.createComponent("qrc:/qt/qml/Velmora/LicencePackagePage.qml")
        comp.createObject(page.parent, { packageName: name })
    }

    ListView {
        id: list
        objectName: "licence-list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        model: page.packages
        // The header and the rows read the page they sit in. qmllint 6.4 reports every id read
        // across a component's edge and has no way to declare a delegate bound to its file
        // (ComponentBehavior came later); those lines are marked.
        header: Column {
            width: ListView.view.width
            topPadding: 8
            bottomPadding: 12
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Velmora"
                color: Theme.onSurface
                font: TextFit.styled(Theme.headlineSmall, { scale: TextFit.platformScale })
            }
            Text {
                textFormat: Text.PlainText
                objectName: "credits-version"
                visible: page.version !== null && page.version !== undefined && page.version !== "" // qmllint disable unqualified
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Version " + page.version // qmllint disable unqualified
                color: Theme.onSurfaceVariant
                font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
            }
            Item { width: 1; height: 14 }
            AppLogo { anchors.horizontalCenter: parent.horizontalCenter; size: 64; width: 64; height: 64 }
            Item { width: 1; height: 14 }
            Text {
                textFormat: Text.PlainText
                objectName: "credits-notice"
                width: Math.min(parent.width - 48, 520)
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Credits.legalNotice()
                color: Theme.onSurfaceVariant
                font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
            }
        }
        delegate: ItemDelegate {
            id: entry
            required property var modelData
            required property int index
            objectName: "licence-" + modelData.name
            width: Math.min(ListView.view.width - 32, 720)
            x: (ListView.view.width - width) / 2
            height: Math.max(56, contentItem.implicitHeight + 18)
            onClicked: page.openPackage(modelData.name) // qmllint disable unqualified
            // A delegate takes no focus by default; every package is a Tab stop, opened with
            // Enter or Space, and the list keeps the focused one in view.
            focusPolicy: Qt.StrongFocus
            Keys.onReturnPressed: entry.clicked()
            Keys.onEnterPressed: entry.clicked()
            onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(index, ListView.Contain)
            Accessible.name: modelData.name + ", " + modelData.countText
            background: Item {
                Rectangle { anchors.fill: parent; radius: 12; color: Theme.onSurface; opacity: entry.pressed ? 0.08 : (entry.hovered ? 0.04 : 0) }
                FocusRing { shown: entry.visualFocus; outset: 0; cornerRadius: 12 }
            }
            contentItem: Column {
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    width: entry.width - 32
                    text: entry.modelData.name
                    color: Theme.onSurface
                    font: TextFit.styled(Theme.titleSmall, { weight: Font.DemiBold, scale: TextFit.platformScale })
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "licence-count"
                    text: entry.modelData.countText
                    color: Theme.onSurfaceVariant
                    font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
                }
            }
        }
        footer: Item { width: 1; height: 24 }
    }
}
