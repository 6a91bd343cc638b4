#!/usr/bin/env python3
"""The C library's heaps inside a program that runs under Wine, read from outside.

Under Wine a Windows program is also a Linux process: the OpenGL driver and Wine's own Unix side
allocate with glibc's malloc, which the Windows side never sees (VirtualQueryEx shows none of it)
but which the working set and Wine's private bytes (the resident anonymous memory) count. This
reads /proc/PID/maps and the memory of the main heap ("[heap]") and of each thread arena (an
anonymous mapping on a 64 MiB boundary), walks their chunks, and prints for each heap what is
resident, what is in use, what is free inside it and the free chunk at its top, with every chunk
of 1 MiB or more; then the resident anonymous memory in three parts: glibc's heaps, Wine's address
range for Windows memory (below 0x7f0000000000), and the rest (the Unix side's own mappings, such
as blocks too big for a heap). Reading another process's memory needs the right to trace it (root,
or the same user with ptrace allowed); the process is not stopped.

    bench/unix_heaps.py PID
"""
import re
import struct
import sys

ARENA_ALIGN = 64 << 20        # a thread arena's heap starts on this boundary (64-bit glibc)
WINDOWS_RANGE_END = 0x7F0000000000
BIG = 1 << 20


def mappings(pid):
    """(start, end, permissions, name, anonymous KiB) of each mapping, from /proc/PID/smaps."""
    rows = []
    with open('/proc/%d/smaps' % pid) as smaps:
        for line in smaps:
            head = re.match(r'^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$', line)
            if head:
                rows.append([int(head.group(1), 16), int(head.group(2), 16), head.group(3),
                             head.group(4), 0])
            elif line.startswith('Anonymous:') and rows:
                rows[-1][4] = int(line.split()[1])
    return rows


def walk(data, offset):
    """The chunks (offset, size) met from offset on, and where the walk stopped."""
    chunks = []
    while offset + 16 <= len(data):
        size = struct.unpack_from('<Q', data, offset + 8)[0] & ~7
        if size < 32 or size % 16 or offset + size > len(data):
            break
        chunks.append((offset, size))
        offset += size
    return chunks, offset


def heap_chunks(data):
    """The chunks of a heap: a thread arena's first chunk follows its headers, whose size depends
    on the glibc version, so the first offset whose walk ends exactly at the end is taken."""
    for offset in range(0, min(len(data), 8192), 16):
        chunks, stop = walk(data, offset)
        if stop == len(data) and chunks:
            return chunks
    return None


def describe(pid, start, end, name, out):
    with open('/proc/%d/mem' % pid, 'rb') as memory:
        memory.seek(start)
        data = memory.read(end - start)
    chunks = heap_chunks(data)
    label = '%s %x-%x' % (name, start, end)
    if chunks is None:
        out.append('%s: its chunks could not be walked' % label)
        return
    used = holes = 0
    big = []
    for i, (offset, size) in enumerate(chunks[:-1]):
        # A chunk is in use when the chunk after it says so (its lowest size bit).
        in_use = struct.unpack_from('<Q', data, chunks[i + 1][0] + 8)[0] & 1
        used += size if in_use else 0
        holes += 0 if in_use else size
        if size >= BIG:
            big.append('%.2f MiB %s' % (size / BIG, 'in use' if in_use else 'free'))
    top = chunks[-1][1]
    out.append('%s: %.2f MiB mapped, %.2f MiB in use, %.2f MiB free inside, %.2f MiB free at the top'
               % (label, (end - start) / BIG, used / BIG, holes / BIG, top / BIG))
    if big:
        out.append('    chunks of 1 MiB or more: ' + ', '.join(big))


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        sys.exit('usage: unix_heaps.py PID')
    pid = int(sys.argv[1])
    try:
        rows = mappings(pid)
        out = []
        heaps = windows = other = 0
        for start, end, permissions, name, anonymous in rows:
            is_heap = name == '[heap]' or (name == '' and permissions == 'rw-p' and
                                           start % ARENA_ALIGN == 0 and start >= WINDOWS_RANGE_END)
            if is_heap:
                heaps += anonymous
                if anonymous >= 1024:
                    describe(pid, start, end, name or 'thread arena', out)
            elif start < WINDOWS_RANGE_END:
                windows += anonymous
            else:
                other += anonymous
    except OSError as error:
        sys.exit('unix_heaps.py: cannot read process %d: %s' % (pid, error.strerror))
    print('\n'.join(out))
    print('resident anonymous: %.1f MiB in glibc heaps, %.1f MiB in the Windows range, %.1f MiB other'
          % (heaps / 1024, windows / 1024, other / 1024))


if __name__ == '__main__':
    main()
