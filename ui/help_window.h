#pragma once
// HelpWindow: the program's own help viewer. It shows the same HTML pages that help.chm
// is compiled from, with the contents of the help project (help.hhc) beside them, so
// help works on a desktop with no viewer for compiled help. Links between pages, Back
// and Forward work as in a browser; links to the web open in the desktop's browser.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

// One entry of the contents: a title, the page it opens (relative to the help folder)
// and the entries under it.
struct HelpTopic {
    QString title;
    QString page;
    std::vector<HelpTopic> children;
};

// The entries of a contents file in the help project's sitemap form, in order.
// Anything that is not an entry is passed over.
std::vector<HelpTopic> ReadHelpContents(const QString& sitemap);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kContentsFile = "help.hhc";
    static constexpr const char* kDefaultTopic = "index.html";

    // `folder` holds the pages and the contents file; it ends in "/".
    explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);

    // The files of `folder` the help needs and lacks: the contents file, the default
    // topic and every page the contents name. Empty when the help is complete.
    static QStringList missingFiles(const QString& folder);

    // Shows `page` (relative to the help folder) and marks it in the contents.
    void showPage(const QString& page);
    QString currentPage() const;

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }

private:
    void fillContents(const std::vector<HelpTopic>& topics, QTreeWidgetItem* parent);
    void markPage(const QString& page);

    QString folder_;
    QTextBrowser* browser_;
    QTreeWidget* contents_;
};

} // namespace tess
