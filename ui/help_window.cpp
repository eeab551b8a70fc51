#include "ui/help_window.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace tess {
namespace {

constexpr int kPageRole = Qt::UserRole;

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()); // the help project is written in Latin-1
}

void collectPages(const std::vector<HelpTopic>& topics, QStringList& pages)
{
    for (const HelpTopic& topic : topics) {
        if (!topic.page.isEmpty())
            pages << topic.page;
        collectPages(topic.children, pages);
    }
}

// The page of a link inside the help folder, without its anchor; empty for any other.
QString pageOf(const QUrl& url, const QString& folder)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : QLatin1Char(':') + url.path();
    return path.startsWith(folder) ? path.mid(folder.size()) : QString();
}

QUrl urlOf(const QString& path)
{
    return path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
}

// The pages' style sheet is written for a 10 pt body text in a face of its own; here the
// pages take the browser's font, as the contents beside them do. Every size in points is
// scaled by the font's size over 10 pt, and never falls below the font's size, so notes
// and tables stay readable; every face but a fixed-width one becomes the font's face.
QString fitStyleSheet(const QString& sheet, const QFont& font)
{
    static const QRegularExpression size(QStringLiteral(R"(font-size\s*:\s*([0-9.]+)pt)"));
    static const QRegularExpression face(QStringLiteral(R"(font-family\s*:([^;}]*))"));
    constexpr double kWrittenFor = 10;
    const double points = font.pointSizeF();
    QString fitted;
    qsizetype done = 0;
    for (auto it = size.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const double scaled = std::max(match.captured(1).toDouble() * points / kWrittenFor, points);
        fitted += sheet.mid(done, match.capturedStart() - done) +
                  QStringLiteral("font-size: %1pt").arg(scaled, 0, 'f', 2);
        done = match.capturedEnd();
    }
    fitted += sheet.mid(done);
    const QString ownFace = QStringLiteral("font-family: \"%1\"").arg(font.family());
    QString result;
    done = 0;
    for (auto it = face.globalMatch(fitted); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool fixedWidth = match.captured(1).contains(QLatin1String("monospace"));
        result += fitted.mid(done, match.capturedStart() - done) + (fixedWidth ? match.captured(0) : ownFace);
        done = match.capturedEnd();
    }
    return result + fitted.mid(done);
}

// The help's browser: the pages' style sheet is fitted to the window's font as it loads.
class HelpBrowser : public QTextBrowser {
public:
    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::StyleSheetResource)
            return resource;
        const QString sheet = resource.userType() == QMetaType::QByteArray
                                  ? QString::fromLatin1(resource.toByteArray())
                                  : resource.toString();
        return fitStyleSheet(sheet, font());
    }
};

} // namespace

std::vector<HelpTopic> ReadHelpContents(const QString& sitemap)
{
    // The tags that matter: lists open and close a level, an entry's parameters name
    // it and its page, and the end of its object ends the entry.
    static const QRegularExpression tag(
        QStringLiteral(R"(<\s*(/?)\s*(ul|object|param)\b([^>]*)>)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(QStringLiteral(R"re((name|value)\s*=\s*"([^"]*)")re"),
                                              QRegularExpression::CaseInsensitiveOption);
    std::vector<HelpTopic> root;
    std::vector<std::vector<HelpTopic>*> levels;
    std::optional<HelpTopic> entry;
    for (auto it = tag.globalMatch(sitemap); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool closing = !match.captured(1).isEmpty();
        const QString name = match.captured(2).toLower();
        if (name == QLatin1String("ul")) {
            if (!closing) {
                std::vector<HelpTopic>* level = &root;
                if (!levels.empty())
                    level = levels.back()->empty() ? levels.back() : &levels.back()->back().children;
                levels.push_back(level);
            } else if (!levels.empty()) {
                levels.pop_back();
            }
        } else if (name == QLatin1String("object")) {
            if (!closing && match.captured(3).contains(QLatin1String("text/sitemap"), Qt::CaseInsensitive))
                entry.emplace();
            else if (closing && entry && !levels.empty()) {
                levels.back()->push_back(std::move(*entry));
                entry.reset();
            }
        } else if (entry) {
            QString key, value;
            for (auto a = attribute.globalMatch(match.captured(3)); a.hasNext();) {
                const QRegularExpressionMatch pair = a.next();
                (pair.captured(1).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 ? key : value) =
                    pair.captured(2);
            }
            if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                entry->title = value;
            else if (key.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0)
                entry->page = value;
        }
    }
    return root;
}

QStringList HelpWindow::missingFiles(const QString& folder)
{
    QStringList wanted{QLatin1String(kContentsFile), QLatin1String(kDefaultTopic)};
    collectPages(ReadHelpContents(readText(folder + QLatin1String(kContentsFile))), wanted);
    QStringList missing;
    for (const QString& file : wanted)
        if (!QFileInfo(folder + file).isFile() && !missing.contains(file))
            missing << file;
    return missing;
}

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder), browser_(new HelpBrowser), contents_(new QTreeWidget)
{
    setWindowTitle(tr("Tessellary Help"));
    // Its usual size, but never larger than the screen leaves room for (at 200 % the
    // usual size is more than many screens have).
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * 0.9 : QSize(860, 600);
    resize(std::min(860, room.width()), std::min(600, room.height()));
    // In the middle of the screen, so that a window manager's title bar above it and its
    // frame's edge below fit on the screen too; left to itself, a window manager may
    // place it lower than the screen leaves room for.
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    // Esc and Ctrl+W close it, as they close other programs' help and document windows.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);

    browser_->setOpenExternalLinks(true);
    contents_->setHeaderHidden(true);
    fillContents(ReadHelpContents(readText(folder_ + QLatin1String(kContentsFile))), nullptr);
    contents_->expandAll();
    connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !item->data(0, kPageRole).toString().isEmpty() &&
            item->data(0, kPageRole).toString() != currentPage())
            showPage(item->data(0, kPageRole).toString());
    });
    // The browser tells of a new page before source() shows it.
    connect(browser_, &QTextBrowser::sourceChanged, this,
            [this](const QUrl& url) { markPage(pageOf(url, folder_)); });

    // Back, Forward and the start page, with the keys browsers use for them.
    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const QString& text, QKeySequence::StandardKey key, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, browser_, slot);
        auto* button = new QToolButton;
        button->setDefaultAction(action);
        buttons->addWidget(button);
        return action;
    };
    QAction* back = addButton(tr("Back"), QKeySequence::Back, &QTextBrowser::backward);
    QAction* forward = addButton(tr("Forward"), QKeySequence::Forward, &QTextBrowser::forward);
    addButton(tr("Contents"), QKeySequence::UnknownKey, &QTextBrowser::home);
    buttons->addStretch();
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    auto* splitter = new QSplitter;
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 620});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter);

    showPage(QLatin1String(kDefaultTopic));
}

void HelpWindow::fillContents(const std::vector<HelpTopic>& topics, QTreeWidgetItem* parent)
{
    for (const HelpTopic& topic : topics) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, topic.title);
        item->setData(0, kPageRole, topic.page);
        fillContents(topic.children, item);
    }
}

void HelpWindow::showPage(const QString& page)
{
    browser_->setSource(urlOf(folder_ + page));
    markPage(currentPage()); // the first page brings no word of a change
}

QString HelpWindow::currentPage() const { return pageOf(browser_->source(), folder_); }

// The contents follow the page shown, however it was reached.
void HelpWindow::markPage(const QString& page)
{
    for (QTreeWidgetItemIterator it(contents_); *it; ++it)
        if ((*it)->data(0, kPageRole).toString() == page) {
            contents_->setCurrentItem(*it);
            return;
        }
}

} // namespace tess
