/*
 * Builds a minidump of the current process in a file through direct writes, without heap
 * allocation. The write() method leaves room for the header and directory, appends registers,
 * stack and the streams, and fills the front in last, because the directory needs the size and
 * offset each stream ended up with. Helpers append to one RawWriter and return a Location, whose
 * rva is a 32-bit offset from the start of the file. Module records, converted text and file
 * contents pass through member buffers that later calls reuse, so one object serves one dump at a
 * time. Call prepare() beforehand to replace the default page size and processor count.
 */
#include "crash/minidumpwriter.h"

#include "crash/crashcontext.h"
#include "crash/procmaps.h"
#include "crash/rawwriter.h"

#include <cerrno>
#include <cpuid.h>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

const uint32_t MinidumpSignature = 0x504d444d;
const uint32_t formatVersion = 0xa793;
// Four 32-bit fields, the checksum, the time and a 64-bit flags field add up to 32 bytes. With
// eight directory entries of 12 bytes, the first data starts at offset 128.
const uint32_t headerSize = 32;
const uint32_t directoryEntrySize = 12;

enum StreamType : uint32_t {
    ThreadListStream = 3,
    ModuleListStream = 4,
    MemoryListStream = 5,
    ExceptionStream = 6,
    SystemInfoStream = 7,
    MiscInfoStream = 15,
    LinuxProcStatusStream = 0x47670004,
    LinuxMapsStream = 0x47670009,
};
const int streamCount = 8;

const uint16_t architectureAmd64 = 9;
const uint32_t platformLinux = 0x8201;
const uint32_t contextAmd64 = 0x00100000;
const uint32_t contextControl = 0x1;
const uint32_t contextInteger = 0x2;
const uint32_t contextSegments = 0x4;
const uint32_t contextFloatingPoint = 0x8;
const uint32_t contextSize = 1232;
const uint32_t elfBuildIdSignature = 0x4270454c;
const uint32_t miscProcessId = 0x1;
const size_t moduleEntrySize = 108;
const size_t maxBuildId = 64;

// Reads one number of a kernel release and steps over the dot after it. "6.1-rc3" gives 6, then 1,
// then 0, because the third call stands on the dash and finds no digit.
uint32_t parseVersionPart(const char **p)
{
    uint32_t value = 0;
    while (**p >= '0' && **p <= '9')
        value = value * 10 + uint32_t(*(*p)++ - '0');
    if (**p == '.')
        ++*p;
    return value;
}

size_t length(const char *text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

void MinidumpWriter::prepare()
{
    const long page = sysconf(_SC_PAGESIZE);
    m_pageSize = page > 0 ? uint64_t(page) : 4096;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    m_processors = processors > 0 ? int(processors) : 1;
}

bool MinidumpWriter::write(int fd, const CrashContext &crash, const ProcMaps &maps)
{
    RawWriter out(fd);
    out.zeros(headerSize + streamCount * directoryEntrySize);

    // Registers and stack go first because the thread, memory and exception streams store their
    // locations. The stack bytes are written once and shared by the first two of these.
    const Location context = writeContext(out, crash);
    const Stack stack = writeStack(out, crash, maps);
    // A braced list is evaluated from left to right, so the streams land in the file in this order
    // and each call starts where the one before it stopped.
    const struct
    {
        uint32_t type;
        Location location;
    } streams[streamCount] = {
            {SystemInfoStream, writeSystemInfo(out)},
            {ThreadListStream, writeThreadList(out, crash, context, stack)},
            {MemoryListStream, writeMemoryList(out, stack)},
            {ExceptionStream, writeException(out, crash, context)},
            {ModuleListStream, writeModuleList(out, maps)},
            {LinuxMapsStream, writeBytes(out, maps.text(), maps.textSize())},
            {LinuxProcStatusStream, writeFile(out, "/proc/self/status")},
            {MiscInfoStream, writeMiscInfo(out)},
    };

    // A second writer on the same descriptor starts again at the front. This works because
    // RawWriter keeps its own position and writes at explicit offsets. What is written here must
    // fill exactly the 128 bytes reserved above, or it would run into the register record.
    RawWriter header(fd);
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    header.u32(MinidumpSignature);
    header.u32(formatVersion);
    header.u32(streamCount);
    header.u32(headerSize);
    header.u32(0);
    header.u32(uint32_t(now.tv_sec));
    header.u64(0);
    for (const auto &stream : streams) {
        header.u32(stream.type);
        header.u32(stream.location.size);
        header.u32(stream.location.rva);
    }
    return out.ok() && header.ok();
}

uint64_t MinidumpWriter::stackPointer(const CrashContext &crash) const
{
    return uint64_t(crash.context.uc_mcontext.gregs[REG_RSP]);
}

// Lays out the AMD64 context record field by field. Up to the end of the registers it takes 256
// bytes, the floating-point area must add 512, and the closing zeros add 464, which makes the 1232
// of contextSize. A field added or dropped here shifts everything behind it.
MinidumpWriter::Location MinidumpWriter::writeContext(RawWriter &out, const CrashContext &crash)
{
    out.align(16);
    const uint32_t rva = uint32_t(out.position());
    const greg_t *g = crash.context.uc_mcontext.gregs;
    const uint64_t segments = uint64_t(g[REG_CSGSFS]);
    uint32_t flags = contextAmd64 | contextControl | contextInteger | contextSegments;
    if (crash.hasFloatState)
        flags |= contextFloatingPoint;

    out.zeros(6 * 8);
    out.u32(flags);
    out.u32(crash.hasFloatState ? crash.floatState.mxcsr : 0);
    // Linux packs four selectors into one 64-bit value: cs in the lowest 16 bits, then gs, fs and
    // ss. The record wants fs before gs, hence the shift by 32 ahead of the one by 16.
    out.u16(uint16_t(segments)); // cs
    out.u16(0); // ds
    out.u16(0); // es
    out.u16(uint16_t(segments >> 32)); // fs
    out.u16(uint16_t(segments >> 16)); // gs
    out.u16(uint16_t(segments >> 48)); // ss
    out.u32(uint32_t(g[REG_EFL]));
    out.zeros(6 * 8);
    // The record's register order differs from the numbering of gregs, so the array cannot be
    // copied as a block.
    const int order[] = {REG_RAX,
                         REG_RCX,
                         REG_RDX,
                         REG_RBX,
                         REG_RSP,
                         REG_RBP,
                         REG_RSI,
                         REG_RDI,
                         REG_R8,
                         REG_R9,
                         REG_R10,
                         REG_R11,
                         REG_R12,
                         REG_R13,
                         REG_R14,
                         REG_R15,
                         REG_RIP};
    for (int reg : order)
        out.u64(uint64_t(g[reg]));
    // Without saved floating-point state the area is still filled, so the record keeps its size;
    // the flag left out above tells a reader to ignore it.
    if (crash.hasFloatState)
        out.write(&crash.floatState, sizeof crash.floatState);
    else
        out.zeros(sizeof crash.floatState);
    out.zeros(26 * 16 + 6 * 8);
    return {contextSize, rva};
}

// Copies the part of the stack in use, from slightly below the stack pointer towards higher
// addresses. Without a mapping for the stack pointer the result has size 0, which
// writeMemoryList() turns into an empty list.
MinidumpWriter::Stack MinidumpWriter::writeStack(RawWriter &out,
                                                 const CrashContext &crash,
                                                 const ProcMaps &maps)
{
    const uint64_t sp = stackPointer(crash);
    int index = maps.find(sp);
    // After a stack overflow the pointer may already lie in the page below the stack mapping;
    // looking one page higher finds the stack itself.
    if (index < 0)
        index = maps.find(sp + m_pageSize);
    if (index < 0)
        return {0, {0, 0}};
    const ProcMaps::Mapping &mapping = maps.at(index);
    // Code may keep data in the 128 bytes below the stack pointer without moving it, so they are
    // included. With sp 0x7ffc1000 in a mapping from 0x7ffc0000 to 0x7ffe1000, the copy runs from
    // 0x7ffc0f80 to 0x7ffd0f80, cut at 64 KiB.
    uint64_t start = sp > StackRedZone ? sp - StackRedZone : 0;
    // Applies when the pointer is close to the lower edge of the mapping, or below it after the
    // second lookup.
    if (start < mapping.start)
        start = mapping.start;
    uint64_t end = mapping.end;
    if (end - start > StackLimit)
        end = start + StackLimit;
    out.align(16);
    const uint32_t rva = uint32_t(out.position());
    out.copyMemory(start, size_t(end - start));
    return {start, {uint32_t(end - start), rva}};
}

// The list holds just the crashed thread: a count and one 48-byte entry, 52 bytes in all.
MinidumpWriter::Location MinidumpWriter::writeThreadList(RawWriter &out,
                                                         const CrashContext &crash,
                                                         Location context,
                                                         Stack stack)
{
    out.align(8);
    const uint32_t rva = uint32_t(out.position());
    out.u32(1);
    out.u32(uint32_t(crash.threadId));
    out.u32(0); // suspend count
    out.u32(0); // priority class
    out.u32(0); // priority
    out.u64(0); // thread environment block
    out.u64(stack.start);
    out.u32(stack.memory.size);
    out.u32(stack.memory.rva);
    out.u32(context.size);
    out.u32(context.rva);
    return {uint32_t(out.position()) - rva, rva};
}

MinidumpWriter::Location MinidumpWriter::writeMemoryList(RawWriter &out, Stack stack)
{
    out.align(8);
    const uint32_t rva = uint32_t(out.position());
    const bool hasStack = stack.memory.size > 0;
    // The count must agree with the entries that follow: the stream is 4 bytes long without a
    // stack and 20 with one.
    out.u32(hasStack ? 1 : 0);
    if (hasStack) {
        out.u64(stack.start);
        out.u32(stack.memory.size);
        out.u32(stack.memory.rva);
    }
    return {uint32_t(out.position()) - rva, rva};
}

MinidumpWriter::Location MinidumpWriter::writeException(RawWriter &out,
                                                        const CrashContext &crash,
                                                        Location context)
{
    out.align(8);
    const uint32_t rva = uint32_t(out.position());
    // si_addr is only defined for faults the kernel raised.
    const uint64_t address = crash.info.si_code > 0 ? uint64_t(crash.info.si_addr) : 0;
    out.u32(uint32_t(crash.threadId));
    // Padding that puts the exception record on an 8-byte boundary. The zero after the parameter
    // count does the same for the 15 unused parameters.
    out.u32(0);
    out.u32(uint32_t(crash.signal));
    out.u32(uint32_t(crash.info.si_code));
    out.u64(0); // nested record
    out.u64(address);
    out.u32(0); // parameter count
    out.u32(0);
    out.zeros(15 * 8);
    out.u32(context.size);
    out.u32(context.rva);
    return {uint32_t(out.position()) - rva, rva};
}

MinidumpWriter::Location MinidumpWriter::writeSystemInfo(RawWriter &out)
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    unsigned int vendor[3] = {};
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        // CPUID leaf 0 returns the vendor text in the order ebx, edx, ecx, not in register order.
        vendor[0] = ebx;
        vendor[1] = edx;
        vendor[2] = ecx;
    }
    unsigned int version = 0, features = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        version = eax;
        features = edx;
    }
    struct utsname uts = {};
    uname(&uts);
    const char *p = uts.release;
    const uint32_t major = parseVersionPart(&p);
    const uint32_t minor = parseVersionPart(&p);
    const uint32_t build = parseVersionPart(&p);

    out.align(8);
    const uint32_t rva = uint32_t(out.position());
    const uint32_t size = 56;
    out.u16(architectureAmd64);
    // A version value of 0x906ea gives family 6 here, and 0x0E0A for model and stepping on the
    // next line.
    out.u16(uint16_t((version >> 8) & 0xF)); // family
    out.u16(uint16_t((((version >> 4) & 0xF) << 8) | (version & 0xF))); // model, stepping
    // The field is one byte wide, so larger processor counts are held at 255 instead of wrapping.
    out.u8(uint8_t(m_processors > 255 ? 255 : m_processors));
    out.u8(0);
    out.u32(major);
    out.u32(minor);
    out.u32(build);
    out.u32(platformLinux);
    // This offset is stored before the text exists. It holds because rva is a multiple of 8 and
    // the record is 56 bytes, so the 4-byte alignment in writeString() adds no padding. Nothing
    // may be written between the record and the text.
    out.u32(rva + size); // the version text follows
    out.u16(0);
    out.u16(0);
    out.u32(vendor[0]);
    out.u32(vendor[1]);
    out.u32(vendor[2]);
    out.u32(version);
    out.u32(features);
    out.u32(0);
    writeString(out, uts.version, length(uts.version));
    return {size, rva};
}

// Works in two passes. The first writes each module's name and build id and remembers their
// offsets in m_modules; the second writes the table, which must be contiguous and so cannot have
// strings between its entries. Modules beyond MaxModules are left out.
MinidumpWriter::Location MinidumpWriter::writeModuleList(RawWriter &out, const ProcMaps &maps)
{
    int count = 0;
    for (int i = 0; i < maps.count() && count < MaxModules; ++i) {
        const ProcMaps::Mapping &m = maps.at(i);
        // Keeps mappings that start at the beginning of a real file; anonymous memory and kernel
        // entries such as [vdso] have inode 0.
        if (m.offset != 0 || m.inode == 0 || m.pathLength == 0 || m.path[0] != '/')
            continue;
        const char *header = reinterpret_cast<const char *>(m.start);
        // The magic is read straight from memory, so the isReadable() check has to come first.
        if (!maps.isReadable(m.start, SELFMAG) || header[0] != ELFMAG0 || header[1] != ELFMAG1
            || header[2] != ELFMAG2 || header[3] != ELFMAG3)
            continue;
        uint64_t end = m.end;
        // The loader maps one file as several neighbouring segments. Mappings 0x1000-0x2000,
        // 0x2000-0x5000 and 0x5000-0x6000 of one path become a module with base 0x1000 and size
        // 0x5000. The first mapping of something else ends the run.
        for (int j = i + 1; j < maps.count() && maps.samePath(i, j); ++j)
            end = maps.at(j).end;
        Module &module = m_modules[count++];
        module.base = m.start;
        module.size = uint32_t(end - m.start);
        module.nameRva = writeString(out, m.path, m.pathLength);
        module.codeView = writeBuildId(out, maps, m.start);
    }

    out.align(8);
    const uint32_t rva = uint32_t(out.position());
    out.u32(uint32_t(count));
    for (int i = 0; i < count; ++i) {
        const Module &module = m_modules[i];
        out.u64(module.base);
        out.u32(module.size);
        out.u32(0); // checksum
        out.u32(0); // time stamp
        out.u32(module.nameRva);
        out.zeros(13 * 4); // version information
        out.u32(module.codeView.size);
        out.u32(module.codeView.rva);
        out.zeros(8 + 16); // misc record, reserved
    }
    return {uint32_t(4 + count * moduleEntrySize), rva};
}

// A code-view record of the GNU build id, read from the module's mapped ELF headers.
MinidumpWriter::Location MinidumpWriter::writeBuildId(RawWriter &out,
                                                      const ProcMaps &maps,
                                                      uint64_t base)
{
    if (!maps.isReadable(base, sizeof(Elf64_Ehdr)))
        return {0, 0};
    const auto *elf = reinterpret_cast<const Elf64_Ehdr *>(base);
    // The headers are indexed with the Elf64_Phdr type, so the file's entry size must match it,
    // and the whole table must lie in one readable mapping.
    if (elf->e_ident[EI_CLASS] != ELFCLASS64 || elf->e_phentsize != sizeof(Elf64_Phdr)
        || !maps.isReadable(base + elf->e_phoff, size_t(elf->e_phnum) * sizeof(Elf64_Phdr)))
        return {0, 0};
    const auto *headers = reinterpret_cast<const Elf64_Phdr *>(base + elf->e_phoff);
    // The bias is what turns a header's virtual address into a memory address. A library linked at
    // 0 gets its base as bias; a program linked at 0x400000 and mapped there gets 0. The mask
    // relies on the page size being a power of two.
    uint64_t bias = base;
    for (int i = 0; i < elf->e_phnum; ++i) {
        if (headers[i].p_type == PT_LOAD) {
            bias = base - (headers[i].p_vaddr & ~(m_pageSize - 1));
            break;
        }
    }
    for (int i = 0; i < elf->e_phnum; ++i) {
        const Elf64_Phdr &note = headers[i];
        if (note.p_type != PT_NOTE || !maps.isReadable(bias + note.p_vaddr, note.p_memsz))
            continue;
        const char *p = reinterpret_cast<const char *>(bias + note.p_vaddr);
        const char *end = p + note.p_memsz;
        while (end - p >= long(sizeof(Elf64_Nhdr))) {
            const auto *header = reinterpret_cast<const Elf64_Nhdr *>(p);
            // Name and descriptor are each padded to 4 bytes. Widening to 64 bits before rounding
            // keeps a huge size from wrapping to a small one and passing the bounds check below.
            const uint64_t nameSize = (uint64_t(header->n_namesz) + 3) & ~uint64_t(3);
            const uint64_t descSize = (uint64_t(header->n_descsz) + 3) & ~uint64_t(3);
            const char *name = p + sizeof(Elf64_Nhdr);
            const char *desc = name + nameSize;
            // A note that claims more than the segment holds ends the walk through this segment;
            // the next PT_NOTE header is still tried.
            if (nameSize + descSize > uint64_t(end - name))
                break;
            if (header->n_type == NT_GNU_BUILD_ID && header->n_namesz == 4 && name[0] == 'G'
                && name[1] == 'N' && name[2] == 'U' && name[3] == 0 && header->n_descsz > 0
                && header->n_descsz <= maxBuildId) {
                out.align(4);
                const uint32_t rva = uint32_t(out.position());
                out.u32(elfBuildIdSignature);
                out.write(desc, header->n_descsz);
                // The size covers the signature and the id: 24 bytes for a 20-byte id.
                return {uint32_t(4 + header->n_descsz), rva};
            }
            // Each step moves at least the 12 bytes of a note header, so the walk ends even if
            // both sizes are 0.
            p = desc + descSize;
        }
    }
    return {0, 0};
}

MinidumpWriter::Location MinidumpWriter::writeMiscInfo(RawWriter &out)
{
    out.align(8);
    const uint32_t rva = uint32_t(out.position());
    out.u32(24);
    // The flag marks the process id as the one valid field; the three time fields stay zero.
    out.u32(miscProcessId);
    out.u32(uint32_t(getpid()));
    out.zeros(3 * 4);
    return {24, rva};
}

// Contents past MaxFile are cut off, and a file that cannot be opened yields a stream of size 0.
MinidumpWriter::Location MinidumpWriter::writeFile(RawWriter &out, const char *path)
{
    const size_t size = RawWriter::readFile(path, m_file, MaxFile);
    return writeBytes(out, m_file, size);
}

MinidumpWriter::Location MinidumpWriter::writeBytes(RawWriter &out, const void *data, size_t size)
{
    out.align(8);
    const uint32_t rva = uint32_t(out.position());
    out.write(data, size);
    return {uint32_t(size), rva};
}

// A length-prefixed UTF-16 text; bytes that are not valid UTF-8 become U+FFFD.
uint32_t MinidumpWriter::writeString(RawWriter &out, const char *utf8, size_t length)
{
    size_t units = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    const auto *end = p + length;
    // One character can take two units, so the loop stops while there is still room for a
    // surrogate pair; longer text is cut.
    while (p < end && units + 2 < MaxString) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && more == 0)
            c = 0xFFFD;
        else if (more > 0)
            c &= 0x3Fu >> more;
        for (; more > 0; --more) {
            // The byte that breaks a sequence is not consumed, so C3 followed by "A" gives U+FFFD
            // and then "A".
            if (p >= end || (*p & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (c >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which
            // splits into D83D and DE00.
            c -= 0x10000;
            m_string[units++] = uint16_t(0xD800 + (c >> 10));
            m_string[units++] = uint16_t(0xDC00 + (c & 0x3FF));
        } else {
            m_string[units++] = uint16_t(c);
        }
    }
    out.align(4);
    const uint32_t rva = uint32_t(out.position());
    // The prefix counts bytes, not units, and leaves out the terminating zero written after the
    // text.
    out.u32(uint32_t(units * 2));
    out.write(m_string, units * 2);
    out.u16(0);
    return rva;
}
