// The update job reader (Ethernet_Update.xml, read by the updater and by the fleet's update) on
// the input as it stands. The target works in its temporary folder, which holds a file for each
// region ("firmware.bin", "parameters.bin", "rules.bin"), an empty one ("empty.bin") and one
// larger than the parameter and rules images ("large.bin"), so that jobs naming them reach a
// plan. Where the reader gives a plan, it must hold what the reader promises: texts of a
// well-formed file (no control characters), operations numbered from 1, each at the start of a
// region of its bank type with a file that is not empty and fits the region, ports from 1 to
// 65535, the protection words when an operation asks for protection, and a pre-shared key only
// when the job names both its identity and its key, each valid.

#include "FuzzFiles.h"

#include "device/DeviceKey.h"
#include "device/UpdateJobFormat.h"
#include "device/UpdateProtocol.h"
#include "transfer/UpdateJobReader.h"

#include <QDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>

using namespace vaduvizu;

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The files the seeds' jobs name, in the temporary folder, which becomes the working folder.
void prepareFolder() {
    const QString& folder = fuzz::scratchFolder();
    fuzz::writeInput(folder + QStringLiteral("/firmware.bin"), QByteArray(1000, 'f'));
    fuzz::writeInput(folder + QStringLiteral("/parameters.bin"), QByteArray(2048, 'p'));
    fuzz::writeInput(folder + QStringLiteral("/rules.bin"), QByteArray(8192, 'r'));
    fuzz::writeInput(folder + QStringLiteral("/empty.bin"), QByteArray());
    fuzz::writeInput(folder + QStringLiteral("/large.bin"), QByteArray(8193, 'l'));
    if (!QDir::setCurrent(folder))
        fault("cannot work in the temporary folder");
}

// Whether text holds a control character, which no well-formed XML file holds (tab, line feed and
// carriage return aside).
bool hasControl(const QString& text) {
    for (const QChar c : text)
        if (c < u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return true;
    return false;
}

bool isRegion(const protocol::Region* region) {
    std::size_t count = 0;
    const protocol::Region* all = protocol::regions(count);
    for (std::size_t i = 0; i < count; ++i)
        if (region == &all[i])
            return true;
    return false;
}

void checkPlan(const UpdateJobPlan& plan, const QByteArray& input) {
    if (plan.operations.empty())
        fault("a plan without operations");
    if (hasControl(plan.title))
        fault("a plan's title holds a control character");
    if (plan.applicationPort == 0 || plan.bootPort == 0 || plan.bootPortSecondary == 0)
        fault("a plan's port is 0");
    bool anyProtection = false;
    int number = 0;
    for (const JobOperation& op : plan.operations) {
        if (op.number != ++number)
            fault("the operations are not numbered from 1 in order");
        if (!op.region || !isRegion(op.region) ||
            protocol::regionAt(op.region->bank, op.region->start) != op.region)
            fault("an operation's region is none of the device's");
        if (op.size <= 0 || op.size > static_cast<qint64>(op.region->size))
            fault("an operation's file is empty or larger than its region");
        if (op.fileName.isEmpty() || hasControl(op.fileName))
            fault("an operation names no file, or one with a control character");
        if (op.bootPort == 0 || op.bootPortSecondary == 0)
            fault("an operation's port is 0");
        // The files of the folder stay as they were: reading one gives the size checked.
        if (!op.fileName.contains(u'/') && !op.fileName.contains(u'\\')) {
            const OperationFile file = readOperationFile(op);
            if (!file.error.isEmpty() || file.data.size() != op.size)
                fault("an operation's file reads other than it was checked");
        }
        anyProtection = anyProtection || op.protectionEnabled;
    }
    if (anyProtection && plan.protections.empty())
        fault("an operation asks for protection and the plan has no protection words");

    // The key: both elements or neither, each valid.
    pugi::xml_document doc;
    if (!doc.load_buffer(input.constData(), static_cast<size_t>(input.size())))
        fault("the reader gave a plan for a job that is not well-formed");
    const pugi::xml_node root = doc.document_element();
    const bool identity = bool(root.child(JobPskIdentityName));
    const bool key = bool(root.child(JobPskKeyName));
    if (identity != key)
        fault("a job naming only one of identity and key gave a plan");
    if (plan.deviceKey.has_value() != identity)
        fault("the plan's key and the job's key elements disagree");
    if (plan.deviceKey) {
        if (pskIdentityFault(plan.deviceKey->identity))
            fault("the plan's key has an identity the key's rules refuse");
        if (plan.deviceKey->key.isEmpty() ||
            plan.deviceKey->key.size() > static_cast<qsizetype>(PskKeyMaxBytes))
            fault("the plan's key is empty or too long");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool prepared = (prepareFolder(), true);
    (void)prepared;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const UpdateJobReading reading = readUpdateJobText(input);
    if (reading.plan.has_value() == !reading.error.isEmpty())
        fault("the reader gave both a plan and an error, or neither");
    if (reading.plan)
        checkPlan(*reading.plan, input);
    return 0;
}
