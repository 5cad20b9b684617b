import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The custom accent dialog's body: a preview of the colour with its hex code and a sample
// button in the fill the app derives from it, three sliders (hue, saturation, brightness) and
// a hex field. Every change is reported through `picked`.
Column {
    id: body
    objectName: "accent-picker"
    property color startColor: Theme.defaultAccent
    signal picked(color c)
    width: parent ? parent.width : 320
    spacing: 0

    AccentPickerModel {
        id: model
        startColor: body.startColor
        onColorPicked: (c) => body.picked(c)
    }
    readonly property alias model: model

    Row {
        width: parent.width
        height: 56
        spacing: 10
        Rectangle {
            objectName: "picker-preview"
            width: parent.width - sample.width - 10
            height: 56
            radius: 16
            color: model.color
            Behavior on color { ColorAnimation { duration: Theme.pressResponseMs } }
            Text {
                textFormat: Text.PlainText
                objectName: "picker-hex"
                anchors.fill: parent
                anchors.margins: 10
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: model.hex
                color: model.hexColor
                font: TextFit.styled(Theme.titleMedium, { weight: Font.Bold, scale: TextFit.platformScale })
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                maximumLineCount: 1
            }
        }
        Rectangle {
            id: sample
            objectName: "picker-sample"
            width: Math.max(84, sampleText.implicitWidth + 32)
            height: 56
            radius: 16
            color: model.buttonFill
            Behavior on color { ColorAnimation { duration: Theme.pressResponseMs } }
            Text {
                id: sampleText
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "Button"
                color: model.buttonText
                font: TextFit.styled(Theme.titleSmall, { weight: Font.Bold, scale: TextFit.platformScale })
            }
        }
    }
    Item { width: 1; height: 20 }
    GradientSlider {
        width: parent.width
        picker: model
        label: "Hue"
        t: model.hueT
        colors: model.hueTrack
        onMoved: (t) => model.setSlider(AccentPickerModel.Hue, t)
        onStepped: (d) => model.step(AccentPickerModel.Hue, d)
    }
    GradientSlider {
        width: parent.width
        picker: model
        label: "Saturation"
        t: model.saturationT
        colors: model.saturationTrack
        onMoved: (t) => model.setSlider(AccentPickerModel.Saturation, t)
        onStepped: (d) => model.step(AccentPickerModel.Saturation, d)
    }
    GradientSlider {
        width: parent.width
        picker: model
        label: "Brightness"
        t: model.brightnessT
        colors: model.brightnessTrack
        onMoved: (t) => model.setSlider(AccentPickerModel.Brightness, t)
        onStepped: (d) => model.step(AccentPickerModel.Brightness, d)
    }
    Text {
        textFormat: Text.PlainText
        text: "Hex code"
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.labelMedium, { weight: Font.Bold, scale: TextFit.platformScale })
    }
    Item { width: 1; height: 8 }
    TextField {
        id: hexField
        objectName: "picker-hex-field"
        width: parent.width
        placeholderText: "#RRGGBB"
        maximumLength: 9
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhPreferUppercase
        readonly property bool valid: model.isValidHex(text)
        color: Theme.onSurface
        placeholderTextColor: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.bodyLarge, { scale: TextFit.platformScale })
        Accessible.name: "Hex code"
        background: Rectangle {
            radius: 12
            color: "transparent"
            border.width: hexField.activeFocus ? 2 : 1
            border.color: hexField.text !== "" && !hexField.valid ? Theme.error
                        : hexField.activeFocus ? Theme.accent : Theme.outlineVariant
        }
        // Takes a typed colour as soon as it is complete; the sliders follow.
        onTextEdited: if (valid) model.setHex(text)
        Component.onCompleted: text = model.hex
        Connections {
            target: model
            function onChanged() { if (!hexField.activeFocus) hexField.text = model.hex }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "picker-hex-error"
        visible: hexField.text !== "" && !hexField.valid
        topPadding: 4
        text: "Six hexadecimal digits, such as #FF6D00"
        color: Theme.error
        font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
    }
}
