import QtQuick
import Velmora

// The small attention dot on a navigation icon.
Rectangle {
    width: 8; height: 8; radius: 4
    color: Theme.error
}
