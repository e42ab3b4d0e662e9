#pragma once
// 24-digit object ids: local-clock seconds, machine, thread and a process-wide counter.

#include <QString>

#include <optional>

class TBSONObjectIdGenerator {
public:
    TBSONObjectIdGenerator() = delete;

    // Any thread; two ids never repeat within a process.
    static QString NewObjectId();

    static QString FormatObjectId(quint32 seconds, quint32 machineId, quint32 threadId,
                                  quint32 counter);
    // The first six hexadecimal digits of the machine's id text, when it has them.
    static std::optional<quint32> MachineIdFromGuid(const QString& guid);
    // The computer name read as base-36 digits (other characters skipped), modulo 2^24.
    static quint32 MachineIdFromComputerName(const QString& name);
};
