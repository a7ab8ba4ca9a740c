// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelColumns.h"

#include "core/Localization.h"
#include "core/Preferences.h"
#include "panel/PanelModel.h"

#include <QHeaderView>

namespace {

struct ColumnSpec
{
    const char16_t* title;
    int width;
    int minimum;
    bool visible;
};

const ColumnSpec specs[] = {
    {u"Název", 260, 120, true}, {u"Velikost", 80, 50, true},   {u"Datum změny", 130, 50, true},
    {u"Práva", 90, 50, true},   {u"Značky", 120, 50, true},    {u"Datum vytvoření", 130, 50, false},
    {u"Druh", 120, 50, false},  {u"Otevřeno", 130, 50, false},
};

const ColumnSpec& spec(ColumnID column)
{
    return specs[static_cast<int>(column)];
}

int sectionOf(ColumnID column)
{
    return PanelModel::columnOf(column);
}

} // namespace

QString PanelColumns::title(ColumnID column)
{
    return L(spec(column).title);
}
int PanelColumns::defaultWidth(ColumnID column)
{
    return spec(column).width;
}
int PanelColumns::minimumWidth(ColumnID column)
{
    return spec(column).minimum;
}
bool PanelColumns::visibleByDefault(ColumnID column)
{
    return spec(column).visible;
}

PanelColumns::PanelColumns(QHeaderView* header, const QString& key, QObject* parent)
    : QObject(parent), header(header), key(key)
{
    restoring = true;
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(50);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (ColumnID column : Columns::all()) {
        header->resizeSection(sectionOf(column), defaultWidth(column));
        header->setSectionHidden(sectionOf(column), !visibleByDefault(column));
    }
    header->setSortIndicator(-1, Qt::AscendingOrder);

    // The user's order, widths and sort column over the defaults.
    const QByteArray state = Preferences::panelColumnState(key);
    if (!state.isEmpty())
        header->restoreState(state);

    if (const std::optional<QStringList> hidden = Preferences::panelHiddenColumns(key))
        for (ColumnID column : Columns::all())
            header->setSectionHidden(sectionOf(column),
                                     column != ColumnID::name && hidden->contains(Columns::rawValue(column)));
    header->setSectionHidden(sectionOf(ColumnID::name), false);

    const int sortSection = header->sortIndicatorSection();
    if (sortSection < 0 || sortSection >= header->count())
        header->setSortIndicator(sectionOf(ColumnID::name), Qt::AscendingOrder);

    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        const int minimum = minimumWidth(PanelModel::columnAt(section));
        if (!this->header->isSectionHidden(section) && size > 0 && size < minimum) {
            this->header->resizeSection(section, minimum);
            return;
        }
        saveState();
    });
    connect(header, &QHeaderView::sectionMoved, this, &PanelColumns::saveState);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &PanelColumns::saveState);
    restoring = false;
}

void PanelColumns::saveState()
{
    if (restoring)
        return;
    Preferences::setPanelColumnState(key, header->saveState());
}

bool PanelColumns::isHidden(ColumnID column) const
{
    return header->isSectionHidden(sectionOf(column));
}

void PanelColumns::toggle(ColumnID column)
{
    if (column == ColumnID::name)
        return;
    const int section = sectionOf(column);
    header->setSectionHidden(section, !header->isSectionHidden(section));
    if (!header->isSectionHidden(section) && header->sectionSize(section) < minimumWidth(column))
        header->resizeSection(section, defaultWidth(column));
    saveHiddenColumns();
    saveState();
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

void PanelColumns::reset()
{
    restoring = true;
    for (ColumnID column : Columns::all()) {
        const int section = sectionOf(column);
        const int visual = header->visualIndex(section);
        if (visual != section)
            header->moveSection(visual, section);
    }
    for (ColumnID column : Columns::all()) {
        const int section = sectionOf(column);
        header->setSectionHidden(section, !visibleByDefault(column));
        header->resizeSection(section, defaultWidth(column));
    }
    restoring = false;
    saveHiddenColumns();
    saveState();
}
