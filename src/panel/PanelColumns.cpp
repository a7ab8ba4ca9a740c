// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelColumns.h"

#include "core/DateTimeStyle.h"
#include "core/FileKinds.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "panel/PanelModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

// Keeps a table's columns filling its viewport and stores their order, widths, sorting and
// visibility under a key. User changes reach fillWidth(), which lets the last visible column
// absorb the difference, records the widths as shares and saves. Viewport resizes reach
// scaleToWidth(), which divides the new width by those shares and saves after a delay. The
// adjusting flag marks width changes made by the code itself, so that the header's signals do not
// start another round.
struct ColumnDefaults
{
    const char16_t* title;
    int width;
    int minimum;
    bool visible;
};

const ColumnDefaults columnDefaults[] = {
    {u"Název", 260, 150, true}, {u"Velikost", 80, 50, true},   {u"Datum změny", 130, 50, true},
    {u"Práva", 90, 50, true},   {u"Značky", 120, 50, true},    {u"Datum vytvoření", 130, 50, false},
    {u"Druh", 120, 50, false},  {u"Otevřeno", 130, 50, false},
};

const ColumnDefaults& defaults(ColumnID column)
{
    return columnDefaults[static_cast<int>(column)];
}

int sectionOf(ColumnID column)
{
    return PanelModel::columnOf(column);
}

int dateWidth()
{
    // Asked on every resize of the table: measured again only when the font, the date style
    // or the day has changed.
    static QString measuredFor;
    static int width = 0;
    const QFont font = PanelModel::cellFont(ColumnID::modified);
    const QDateTime now = QDateTime::currentDateTime();
    // The formatted sample date stands for the date style: when the style changes its text, the
    // key changes and the width is measured again.
    const QString key =
        font.key() + u'|' + now.date().toString(Qt::ISODate) + u'|' +
        FileItem::dateFormatter().format(QDateTime(QDate(2000, 1, 28), QTime(22, 58)).toUTC());
    if (key == measuredFor)
        return width;

    // Every month's 28th at 22:58, and yesterday for the relative styles: the widest of them
    // shows whole, with the cell's margins (the style's text margin on both sides, and the
    // 2-point insets).
    const QFontMetrics metrics(font);
    QList<QDateTime> samples{QDateTime(now.date().addDays(-1), QTime(22, 58))};
    // Day 28 exists in every month, so all twelve samples are valid dates.
    for (int month = 1; month <= 12; ++month)
        samples.append(QDateTime(QDate(now.date().year() - 1, month, 28), QTime(22, 58)));
    int widest = 0;
    for (const QDateTime& sample : samples)
        widest =
            std::max(widest, metrics.horizontalAdvance(FileItem::dateFormatter().format(sample.toUTC())));
    const int textMargin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    measuredFor = key;
    width = widest + 2 * textMargin + 4;
    return width;
}

bool isDate(ColumnID column)
{
    return column == ColumnID::modified || column == ColumnID::created || column == ColumnID::opened;
}

// What a column needs at the least: its title with the sort arrow, and for the columns
// whose texts have a known widest form (sizes, rights) that text, in the fonts in force.
int contentWidth(ColumnID column)
{
    static QHash<int, std::pair<QString, int>> measured;
    const QFont headerFont = QApplication::font("QHeaderView");
    const QFont cellFont = PanelModel::cellFont(column);
    const QString key = headerFont.key() + u'|' + cellFont.key() + u'|' + PanelColumns::title(column);
    if (const auto it = measured.constFind(int(column)); it != measured.cend() && it->first == key)
        return it->second;

    // As the header measures a section: a bold title and room for the sort arrow.
    const QStyle* style = QApplication::style();
    QFont bold = headerFont;
    bold.setBold(true);
    QStyleOptionHeader option;
    option.fontMetrics = QFontMetrics(bold);
    option.text = PanelColumns::title(column);
    option.sortIndicator = QStyleOptionHeader::SortDown;
    const QSize section = style->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), nullptr);
    int width = section.width() + section.height() + style->pixelMetric(QStyle::PM_HeaderMargin, &option);
    QStringList samples;
    if (column == ColumnID::size) {
        const ByteCountFormatter& sizes = FileItem::sizeFormatter();
        for (qint64 bytes : {qint64(999), qint64(999'900), qint64(999'900'000), qint64(999'900'000'000)})
            samples.append(sizes.string(bytes));
    } else if (column == ColumnID::permissions) {
        samples.append(QStringLiteral("drwxrwxrwx"));
    }
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    for (const QString& sample : samples)
        width = std::max(width, QFontMetrics(cellFont).horizontalAdvance(sample) + 2 * textMargin + 4);
    measured.insert(int(column), {key, width});
    return width;
}

// The Kind column's room: the widest kind of the common documents, pictures, sounds and
// archives in the language and cell font in force; a rarer, longer kind is cut with "…" and
// shows whole in its tool tip.
int kindWidth()
{
    static QString measuredFor;
    static int width = 0;
    const QFont font = PanelModel::cellFont(ColumnID::kind);
    const QString key = font.key() + u'|' + FileKinds::folder().description;
    if (key == measuredFor)
        return width;
    const QFontMetrics metrics(font);
    int widest = metrics.horizontalAdvance(FileKinds::folder().description);
    for (const char16_t* name : {u"a.txt",  u"a.pdf", u"a.odt", u"a.ods",  u"a.odp", u"a.docx", u"a.xlsx",
                                 u"a.pptx", u"a.doc", u"a.xls", u"a.ppt",  u"a.png", u"a.jpg",  u"a.svg",
                                 u"a.mp3",  u"a.mp4", u"a.zip", u"a.html", u"a.sh",  u"a.py",   u"a.cpp"})
        widest =
            std::max(widest, metrics.horizontalAdvance(FileKinds::byName(QStringView(name)).description));
    const int textMargin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    measuredFor = key;
    width = widest + 2 * textMargin + 4;
    return width;
}

} // namespace

QString PanelColumns::title(ColumnID column)
{
    return L(defaults(column).title);
}
int PanelColumns::defaultWidth(ColumnID column)
{
    if (isDate(column))
        return std::max(dateWidth(), contentWidth(column));
    if (column == ColumnID::kind)
        return std::max({defaults(column).width, kindWidth(), contentWidth(column)});
    return std::max(defaults(column).width, contentWidth(column));
}
int PanelColumns::minimumWidth(ColumnID column)
{
    // A larger font (or scale) widens the columns rather than cutting their titles.
    return isDate(column) ? std::max(dateWidth(), contentWidth(column))
                          : std::max(defaults(column).minimum, contentWidth(column));
}
bool PanelColumns::visibleByDefault(ColumnID column)
{
    return defaults(column).visible;
}

// The header must already have its sections, since the shares are sized by its count. Defaults go
// in first, then the stored state, then the hidden list, and minimum widths last. The signals are
// connected only after that, so setting up does not write anything back.
PanelColumns::PanelColumns(QAbstractItemView* table, QHeaderView* header, const QString& key, QObject* parent)
    : QObject(parent), table(table), header(header), key(key), share(header->count(), 0.0)
{
    adjusting = true;
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setMinimumSectionSize(50);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (ColumnID column : Columns::all()) {
        header->resizeSection(sectionOf(column), defaultWidth(column));
        header->setSectionHidden(sectionOf(column), !visibleByDefault(column));
    }
    // Section -1 means no sort column. If the stored state brings no valid one either, the check
    // further down falls back to the name column, ascending.
    header->setSortIndicator(-1, Qt::AscendingOrder);

    // The user's order, widths and sort column over the defaults.
    const QByteArray state = Preferences::panelColumnState(key);
    if (!state.isEmpty())
        header->restoreState(state);
    // The columns fill the table by themselves (a stored state may ask the header to).
    header->setStretchLastSection(false);

    // A stored hidden list overrides the visibility in the header state; without one, that state
    // or the defaults decide.
    if (const std::optional<QStringList> hidden = Preferences::panelHiddenColumns(key))
        for (ColumnID column : Columns::all())
            header->setSectionHidden(sectionOf(column),
                                     column != ColumnID::name && hidden->contains(Columns::rawValue(column)));
    // Covers a stored state that hides the name column when there is no hidden list to correct it.
    header->setSectionHidden(sectionOf(ColumnID::name), false);
    // A width stored with a narrower font, or before the dates were measured, grows to fit.
    for (ColumnID column : Columns::all())
        if (header->sectionSize(sectionOf(column)) < minimumWidth(column))
            header->resizeSection(sectionOf(column), minimumWidth(column));

    const int sortSection = header->sortIndicatorSection();
    if (sortSection < 0 || sortSection >= header->count())
        header->setSortIndicator(sectionOf(ColumnID::name), Qt::AscendingOrder);
    rememberShares();
    adjusting = false;

    // The widths a window resize brings are stored a moment after it ends; they follow from
    // the stored shares anyway, should the panel go first.
    saving.setSingleShot(true);
    saving.setInterval(400);
    connect(&saving, &QTimer::timeout, this,
            [this] { Preferences::setPanelColumnState(this->key, this->header->saveState()); });
    // Runs for drags by the user. A section pulled below its minimum is pushed back, then the last
    // column takes up the difference. Hiding a section reports size 0, which must not be pushed
    // back.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (adjusting)
            return;
        const int minimum = minimumWidth(PanelModel::columnAt(section));
        if (!this->header->isSectionHidden(section) && size > 0 && size < minimum)
            resize(section, minimum);
        fillWidth();
    });
    // A move can change which column is last, so the width is settled again. A new sort column
    // affects no width and only needs saving.
    connect(header, &QHeaderView::sectionMoved, this, [this] { fillWidth(); });
    connect(header, &QHeaderView::sortIndicatorChanged, this, &PanelColumns::saveState);
    table->viewport()->installEventFilter(this);
}

bool PanelColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table->viewport() && event->type() == QEvent::Resize)
        scaleToWidth();
    // Returning false lets the viewport handle the resize itself as well.
    return false;
}

// Goes by visual position, so the final entry is the rightmost visible column, which fillWidth()
// and scaleToWidth() rely on.
QList<int> PanelColumns::visibleSections() const
{
    QList<int> sections;
    for (int visual = 0; visual < header->count(); ++visual)
        if (const int section = header->logicalIndex(visual); !header->isSectionHidden(section))
            sections.append(section);
    return sections;
}

// Restores the earlier flag instead of clearing it, because reset() can get here through
// sectionMoved while its own adjusting is still in force.
void PanelColumns::resize(int section, int size)
{
    const bool was = adjusting;
    adjusting = true;
    header->resizeSection(section, size);
    adjusting = was;
}

void PanelColumns::rememberShares()
{
    for (int section = 0; section < header->count(); ++section)
        share[size_t(section)] = header->sectionSize(section);
}

// The shares are read but not updated here, so shrinking a window and widening it again returns to
// the old proportions without piling up rounding errors.
void PanelColumns::scaleToWidth()
{
    const int width = table->viewport()->width();
    const QList<int> sections = visibleSections();
    double total = 0;
    for (int section : sections)
        total += share[size_t(section)];
    if (width <= 0 || sections.isEmpty() || total <= 0)
        return;
    // Each its share of the width; what rounding and the minimums leave over is settled on
    // the last columns.
    QList<int> sizes;
    // Starts at minus the width, so after the loop it is negative for space left over and positive
    // for an overflow. Widths 260, 80 and 90 scaled to 300 give 181, 55 and 62, which leaves -2,
    // and the last column becomes 64.
    int excess = -width;
    for (int section : sections) {
        sizes.append(std::max(minimumWidth(PanelModel::columnAt(section)),
                              int(share[size_t(section)] * width / total)));
        excess += sizes.last();
    }
    if (excess < 0)
        sizes.last() -= excess;
    // Takes the overflow from the right, no column going below its minimum. At width 230 the same
    // columns, with minimums 120, 50 and 50, give 139, 50 and 50; the 9 too many come off the
    // first. If all reach their minimum, the table stays wider than its viewport.
    for (qsizetype i = sections.size() - 1; i >= 0 && excess > 0; --i) {
        const int give = std::min(excess, sizes[i] - minimumWidth(PanelModel::columnAt(sections[i])));
        sizes[i] -= give;
        excess -= give;
    }
    for (qsizetype i = 0; i < sections.size(); ++i)
        resize(sections[i], sizes[i]);
    // Each resize restarts the timer, so a continuous drag is stored once, 400 ms after its last
    // step.
    saving.start();
}

void PanelColumns::fillWidth()
{
    const int width = table->viewport()->width();
    const QList<int> sections = visibleSections();
    if (width > 0 && !sections.isEmpty()) {
        int used = 0;
        for (int section : sections)
            used += header->sectionSize(section);
        const int last = sections.last();
        // With 600 available and columns of 300, 200 and 150, the last shrinks by 50 to 100. It
        // stops at its minimum, so the columns may still exceed the viewport.
        resize(last,
               std::max(minimumWidth(PanelModel::columnAt(last)), header->sectionSize(last) + width - used));
    }
    rememberShares();
    saveState();
}

void PanelColumns::saveState()
{
    // While reset() moves sections, sectionMoved still leads here; this guard keeps the
    // half-finished layout from being stored.
    if (adjusting)
        return;
    // The write below already covers what a pending delayed save would store.
    saving.stop();
    Preferences::setPanelColumnState(key, header->saveState());
}

bool PanelColumns::isHidden(ColumnID column) const
{
    return header->isSectionHidden(sectionOf(column));
}

// The name column cannot be hidden. A column that comes back narrower than its minimum gets its
// default width, and fillWidth() then makes the last column fit.
void PanelColumns::toggle(ColumnID column)
{
    if (column == ColumnID::name)
        return;
    const int section = sectionOf(column);
    header->setSectionHidden(section, !header->isSectionHidden(section));
    if (!header->isSectionHidden(section) && header->sectionSize(section) < minimumWidth(column))
        resize(section, defaultWidth(column));
    saveHiddenColumns();
    fillWidth();
}

void PanelColumns::saveHiddenColumns()
{
    QStringList hidden;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (header->isSectionHidden(section))
            hidden.append(Columns::rawValue(PanelModel::columnAt(section)));
    }
    Preferences::setPanelHiddenColumns(key, hidden);
}

// Moves come in a loop of their own because each one triggers fillWidth(), which would alter
// widths already set. The sort column is left as it is.
void PanelColumns::reset()
{
    adjusting = true;
    for (ColumnID column : Columns::all()) {
        const int section = sectionOf(column);
        // Looked up anew for each column, since earlier moves shift the positions.
        const int visual = header->visualIndex(section);
        if (visual != section)
            header->moveSection(visual, section);
    }
    for (ColumnID column : Columns::all()) {
        const int section = sectionOf(column);
        header->setSectionHidden(section, !visibleByDefault(column));
        header->resizeSection(section, defaultWidth(column));
    }
    // Must be cleared before fillWidth(), whose save would otherwise be skipped.
    adjusting = false;
    saveHiddenColumns();
    fillWidth();
}
