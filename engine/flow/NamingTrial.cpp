/*
 * Makes a trial that takes spoken answers, using one list of words both as the correct and as the
 * valid responses. Trial does the rest of the work; this class fixes the device and refuses the
 * attributes that would break the pairing.
 */
#include "engine/flow/NamingTrial.h"

#include "engine/devices/InputDevice.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/responses/ResponseValues.h"

#include <exception>

namespace arvella {

NamingTrial::NamingTrial(const QString& name, const QString& baseText)
    : Trial(name, baseText, element::namingtrial)
{
}

void NamingTrial::applyDefaults()
{
    // Must run first: it copies the device of the defaults element, which the speech device below
    // then replaces.
    Trial::applyDefaults();
    InputDeviceSetting device;
    device.kind = InputDeviceSpeech;
    setInputDevice(device);
}

bool NamingTrial::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    switch (code) {
    case attr::correctresponse:
    case attr::correctkeys: {
        setCurrentAttribute(attributeKeyword(code));
        try {
            newCorrectValues();
            if (validValues() == nullptr)
                newValidValues();
            // Every correct answer is a valid one.
            const int device = inputDevice().kind;
            // The same text is read twice, once into each set; a failure in the first reading
            // skips the second.
            int result = parseResponseValues(command.value, *correctValues(), device);
            if (result >= 0)
                result = parseResponseValues(command.value, *validValues(), device);
            return result >= 0;
        } catch (const std::exception&) {
            reportParseFailure();
            return false;
        }
    }
    case attr::inputdevice:
    case attr::validresponse:
    case attr::validkeys:
        setCurrentAttribute(attributeKeyword(code));
        reportError(QString(parserMessage::UnknownAttribute).arg(attributeKeyword(code)));
        return false;
    default:
        return Trial::setAttribute(command);
    }
}

} // namespace arvella
