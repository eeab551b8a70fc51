#pragma once
// MapList: the maps of a material beside the panes, a view of the document. Each row
// names a map's file and its role; choosing a row shows that map in the panes and the
// preview, and "Role:" changes the chosen map's role (a normal map's OpenGL "green up"
// or DirectX "green down" among them). The window shows it only while the document
// holds more than one map, so a plain picture's window is as it always was.
#include "ui/document.h"

#include <QWidget>

class QComboBox;
class QListWidget;

namespace tess {

class MapList : public QWidget {
    Q_OBJECT
public:
    MapList(Document& document, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QComboBox* role() const { return role_; }

    // The label a role is shown with: "Normal, green up (OpenGL)".
    static QString roleLabel(MapRole role);

private:
    void showMaps();
    void showChosen();

    Document& document_;
    QListWidget* list_;
    QComboBox* role_;
    bool filling_ = false; // the list being filled from the document, not chosen by the user
};

} // namespace tess
