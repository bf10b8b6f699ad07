#include "workarea.h"

#include <cstring>

const EpromType* eprom_type_of_size(std::uint32_t size) {
    for (const EpromType& type : EPROM_TYPES) {
        if (type.size == size) return &type;
    }
    return nullptr;
}

void initial_settings(WorkArea& work) {
    work.eprom_size = EPROM_UNCHOSEN;
    work.chip = NO_CHIP;
    work.chip_count = 1;
    std::memcpy(work.exec_guard, EXEC_GUARD, EXEC_GUARD_SIZE);
    work.title_text[0] = '\0';
    work.exec_buffer[0] = 0;
    work.chip_buffer[0] = 0;
    work.error_flags = 0;
}
