// The lookup lists' drop-down operations: they touch widgets, so they build with the windows.
#include "platform/nest_error.h"
#include "server/lookup_table.h"

#include <QComboBox>

void TBaseCustomLookUpTable::FillCombo(QComboBox* combo) const {
    WithPrefix("Could not populate combo. ", [&] {
        for (int i = 0; i < Count(); ++i) {
            TLookUpField* entry = Entry(i);
            combo->addItem(entry->Name, QVariant::fromValue(static_cast<void*>(entry)));
        }
    });
}

QString TBaseCustomLookUpTable::GetSelectedId(QComboBox* combo) const {
    return WithPrefix("Could not get selected. ", [&] {
        const int index = combo->currentIndex();
        if (index < 0 || index >= combo->count())
            throw ENestError(QStringLiteral("List index out of bounds (%1).").arg(index));
        const auto* entry = static_cast<const TBaseField*>(combo->itemData(index).value<void*>());
        // An item filled from another list, or from entries this list has since destroyed, carries nothing of
        // ours.
        const int own = IndexOf(entry);
        if (own < 0)
            throw ENestError(QStringLiteral("The selected item does not belong to this list."));
        return Entry(own)->Id;
    });
}
