#pragma once

#include "engine/survey/OptionListItem.h"

#include <QStringList>

namespace arvella {

// <listbox>: the options in a list box of the options' size (or /listsize), one selection.
class ListItem final : public OptionListItem
{
public:
    explicit ListItem(const QString& name);
    ~ListItem() override;

    bool getProperty(Property& property, ExpressionValue& value) override;
    qint32 answerCount() const override { return 1; }

protected:
    bool sizeControl(bool reentry) override;
    void readAnswer() override;
    std::unique_ptr<OptionListControl> makeControl() override;

private:
    // One text per display position: the option's value when it is selected, else empty.
    QStringList m_optionAnswers;
};

} // namespace arvella
