#pragma once

#include "engine/model/Element.h"
#include "engine/script/VariableList.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace arvella {

// The script's <variables> element: it places the participant in one of several between-subjects
// groups and selects the set of named values that belongs to that group. "/group = (1, 3 of 4)
// (name = value, ...)" gives a set for some groups and the number of groups; "/default = (name =
// value, ...)" the set for a group that no /group serves; "/groupassignment" whether the subject
// id (the default), the group id or a random number decides. One exists per script (a built-in
// element); every <variables> declaration adds to it. The group is assigned once, when the element
// is built.
class VariableManager : public Element
{
public:
    // How the group is chosen: the codes of /groupassignment; Unset behaves as SubjectNumber.
    enum AssignmentMethod : int {
        Unset = -1,
        GroupNumber = 0,
        Random = 1,
        SubjectNumber = 2,
    };

    VariableManager();
    ~VariableManager() override;

    // ---- PropertyBag: currentgroupnumber (writable), groupcount, name and typename.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // currentgroupnumber only; the selected values stay as they are.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // Element's build (attributes, then validate), then assignGroup.
    void build() override;
    // default, group and groupassignment; the rest goes to Element. A failure of the parser
    // answers false.
    bool setAttribute(AttributeCommand& command) override;
    // Each group number must lie within the group count and be given once ("Group number %1 is
    // greater than the total number of groups.", "Group %1 was specified more than once."); unless
    // a non-empty default set exists, every group from 1 to the count must be served ("Group %1 is
    // unassigned.").
    void validate() override;

    // Sets the current group number from the method and the script's ids, and selects the first
    // set that serves that group, else the default set. An id that is empty or not a number is
    // reported and leaves the group unassigned. Without groups only the default set is selected.
    void assignGroup();

    // /group = (numbers of total) (name = value, ...): appends a new set to the groups (it stays
    // there, with the numbers read so far, when a later part fails) and makes the total the group
    // count. Returns the end check, or -1 after an error.
    int parseGroup(const QString& text);

    // ---- State
    // The set selected for this run, or null (before assignment, after a failed one, or when no
    // set applies).
    const VariableList* currentValues() const { return m_currentValues; }
    const VariableList* defaultValues() const { return m_defaultValues.get(); }
    const std::vector<std::unique_ptr<VariableList>>& groups() const { return m_groups; }
    // The number of groups the last /group gave; 0 without groups.
    qint32 groupCount() const { return m_groupCount; }
    // An AssignmentMethod code.
    int assignmentMethod() const { return m_assignmentMethod; }
    // The group of this run, 1 to the group count; 0 while unassigned.
    qint32 currentGroupNumber() const { return m_currentGroupNumber; }
    void setCurrentGroupNumber(qint32 number) { m_currentGroupNumber = number; }

    // The name as the selected set defines it: the value of the name (any case) when the current
    // values hold it, else the name unchanged. Element names in attribute values pass through this
    // before they are looked up.
    QString substituteName(const QString& name) const;

private:
    // The set that a run in the group uses: the first group set serving it, else the default set.
    VariableList* valuesForGroup(qint32 groupNumber) const;

    VariableList* m_currentValues = nullptr;
    std::vector<std::unique_ptr<VariableList>> m_groups;
    std::unique_ptr<VariableList> m_defaultValues;
    qint32 m_groupCount = 0;
    int m_assignmentMethod = Unset;
    qint32 m_currentGroupNumber = 0;
};

// The group (1 to count) of a participant number: (n - 1) mod count + 1 for n > 0, count for
// n = 0 and ((-n - 1) mod count) + 1 for n < 0, computed without overflow for every 64-bit n. 0
// when count is 0 or less.
qint32 groupOfNumber(qint64 number, qint32 count);

// An element name as written in an attribute value may be a variable of the participant's group:
// the name the current script's variables element substitutes for it, else the name itself.
QString substitutedElementName(const QString& name);

} // namespace arvella
