import QtQuick
import QtQuick.Shapes
import Velmora

// Pull to refresh for a one-column page: dragging the list down past its top edge (a drag
// that started at the edge) and letting go runs `refresh`; the ring 40 from the top spins
// until `done()` is called.
Item {
    id: pull
    property Flickable flickable: null
    property color color: Theme.accentText
    property bool refreshing: false
    // How far past the edge a pull must go.
    readonly property real threshold: 80
    readonly property real overshoot: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0
    property bool armed: false
    signal refresh()

    function done() { refreshing = false }

    anchors.fill: flickable
    z: 10

    Connections {
        target: pull.flickable
        function onDraggingChanged() {
            const f = pull.flickable
            if (f.dragging) {
                pull.armed = f.atYBeginning
            } else if (pull.armed && pull.overshoot >= pull.threshold && !pull.refreshing) {
                pull.armed = false
                pull.refreshing = true
                pull.refresh()
            } else {
                pull.armed = false
            }
        }
    }

    Rectangle {
        id: disc
        objectName: "pull-indicator"
        width: 36
        height: 36
        radius: 18
        x: (pull.width - width) / 2
        y: 40 - height / 2
        visible: pull.refreshing || (pull.armed && pull.overshoot > 4)
        opacity: pull.refreshing ? 1 : Math.min(1, pull.overshoot / pull.threshold)
        color: Theme.dark ? Theme.surfaceContainerHigh : "white"
        border.width: 1
        border.color: Theme.hairline
        Shape {
            id: ring
            anchors.centerIn: parent
            width: 22
            height: 22
            ShapePath {
                strokeColor: pull.color
                strokeWidth: 2.5
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: 11; centerY: 11; radiusX: 9; radiusY: 9
                    startAngle: -90
                    sweepAngle: pull.refreshing ? 270 : 300 * Math.min(1, pull.overshoot / pull.threshold)
                }
            }
            RotationAnimator on rotation {
                running: pull.refreshing && pull.visible
                from: 0; to: 360; duration: Theme.spinnerTurnMs; loops: Animation.Infinite
            }
        }
    }
}
