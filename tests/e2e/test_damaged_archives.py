"""Damaged and hostile archives: the tool never crashes, hangs or writes outside its folder;
every picture that can be decoded exactly is written; each unit that can't be is named on one
line, and the run ends with the count of them and exit status 1."""

import pytest

from walkers_disc import (
    SECTOR, be16, bundle, check_bitmap, completed, countdown, files_in, output_name, ranges_of,
    sample, sector_archive, sscg_archive, with_table,
)

__all__ = ["sample"]  # the fixture

TRUNCATED = "picture record is truncated"


def skipped(name: str, reason: str) -> str:
    return f"{name}: skipped ({reason})\n"


def write_disc(sample, tmp_path, category, archive, sectors=None):
    disc = sample.copy_to(tmp_path / "disc")
    (disc / f"{category}.PAK").write_bytes(archive)
    if sectors is not None:
        (disc / "1ST.BIN").write_bytes(with_table(sample.read("1ST.BIN"), category, sectors))
    return disc


def only_expected_files(tmp_path, tool, disc):
    """Nothing was written anywhere but bitmaps in the tool's folder."""
    for path in tmp_path.rglob("*"):
        if path.is_file() and path.parent not in (tool.folder, disc):
            pytest.fail(f"unexpected file {path}")


def test_sector_table_ranges_that_go_wrong(tool, sample, tmp_path):
    tile, tile_picture = sample.range_record("BGCG", 3)
    big, big_picture = sample.range_record("BGCG", 0)  # 640 x 240, several sectors
    n = ranges_of("BGCG")
    big_sectors = len(big) // SECTOR + 1
    # Entry k normally covers one sector at 1 + k, but:
    #   2: runs backwards (its start is past the next entry's start);
    #   4: the big record, in a range of 250 sectors, more than the chunk buffer holds;
    #   5: a tile in a range that reaches far past the archive's end;
    #   6: starts far past the archive's end;
    #   n - 1: the archive ends in the middle of its record.
    sectors = [1 + k for k in range(n + 1)]
    placements = {sectors[k]: tile for k in range(n)}
    sectors[2] = 700
    sectors[4], sectors[5], sectors[6] = 1100, 1350, 60000
    placements[1100] = big
    placements[1350] = tile
    sectors[n - 1], sectors[n] = 1400, 1401
    placements[1400] = tile
    archive = sector_archive(placements, 1401)
    archive = archive[: 1400 * SECTOR + len(tile) // 2]
    assert sectors[5] - sectors[4] > 240 and big_sectors < 240
    disc = write_disc(sample, tmp_path, "BGCG", archive, sectors)

    result = tool.run("BGCG.PAK", cwd=disc)

    refused = {2, 6, n - 1}
    want_text = ""
    for k in range(n):
        want_text += "%3d\r" % (n - 1 - k)
        if k in refused:
            want_text += skipped(output_name("BGCG", 4096 + k), TRUNCATED)
    assert result.status == 1
    assert result.text == want_text + completed(len(refused))
    written = {output_name("BGCG", 4096 + k) for k in range(n) if k not in refused}
    assert files_in(tool.folder) == written
    check_bitmap(tool.folder / output_name("BGCG", 4096 + 4), sample.picture(big_picture))
    for k in (0, 1, 3, 5, 7, n - 2):
        check_bitmap(tool.folder / output_name("BGCG", 4096 + k), sample.picture(tile_picture))
    only_expected_files(tmp_path, tool, disc)


def test_bundles_that_go_wrong(tool, sample, tmp_path):
    a, b, c, big = (sample.range_record("BGCG", k) for k in (3, 4, 5, 0))
    n = ranges_of("CHARCG")
    plans = {k: bundle([]) for k in range(n)}
    plans[0] = bundle([(a[0], len(a[0])), (b[0], len(b[0]))])
    # 1 and 2 get ranges of no use below: neither has an item count.
    # 3: its count claims 300 entries in one sector; the 255 that fit are all size 0.
    plans[3] = be16(0) + be16(300) + bytes(SECTOR - 4)
    # 4: an item past the bundle's end, an item whose size reaches far past it (its record is
    # whole), the big record cut off by the bundle's end, and a good item after them.
    items = bundle([(a[0], len(a[0])), (c[0], len(c[0]))])
    four = bytearray(items)
    four[4 + 1 : 4 + 4] = (0x100000).to_bytes(3, "big")  # entry 0: offset far past the end
    four[12 + 5 : 12 + 8] = (0xFFFFFF).to_bytes(3, "big")  # entry 1: size far past the end
    cut = bytearray(bundle([(b[0], len(b[0])), (big[0], len(big[0]))]))
    cut = cut[: len(cut) - len(big[0]) // 2]  # the big record is cut in the middle
    cut += bytes(-len(cut) % SECTOR)
    plans[4] = bytes(four)
    plans[5] = bytes(cut)
    # 6: a range of 300 sectors, more than the chunk buffer: its first 240 are read.
    plans[6] = bundle([(c[0], len(c[0]))]) + bytes(299 * SECTOR)
    plans[7] = bundle([(a[0], len(a[0]))])

    data = bytearray(SECTOR)
    sectors = []
    for k in range(n):
        sectors.append(len(data) // SECTOR)
        data += plans[k]
    sectors.append(len(data) // SECTOR)
    # Bundle 1 is an empty range; bundle 2 runs backwards, from past bundle 3's start. (Bundle
    # 0 then reaches over them; only its own entries count.)
    sectors[1] = sectors[2] = sectors[3] + 5
    # 35, the last: the archive ends inside its entry table, after two entries and half a
    # third. Entry 0's item is the bundle's own first 600 bytes, cut to what was read.
    last = be16(0) + be16(5) + b"\x00" + (0).to_bytes(3, "big") + b"\x00" + (600).to_bytes(3, "big")
    last += b"\x00" + (0).to_bytes(3, "big") + b"\x00" + (10).to_bytes(3, "big") + b"\x00\x00\x00\x00"
    data = data[: sectors[n - 1] * SECTOR] + last
    sectors[n] = sectors[n - 1] + 1
    disc = write_disc(sample, tmp_path, "CHARCG", bytes(data), sectors)

    result = tool.run("CHARCG.PAK", cwd=disc)

    want = "%3d\r" % 35 + "%3d\r" % 34 + skipped("CHARCG bundle 1", "bundle holds no item count")
    want += "%3d\r" % 33 + skipped("CHARCG bundle 2", "bundle holds no item count")
    want += "%3d\r" % 32 + skipped("CHARCG bundle 3", "entries reach past the bundle")
    want += "%3d\r" % 31 + skipped("CHAR002.BMP", TRUNCATED)
    want += "%3d\r" % 30 + skipped("CHAR005.BMP", TRUNCATED)
    want += countdown(range(29, 0, -1))
    want += "  0\r" + skipped("CHAR008.BMP", TRUNCATED)
    want += skipped("CHARCG bundle 35", "entries reach past the bundle")
    assert result.text == want + completed(7)
    assert result.status == 1
    good = {"CHAR000.BMP": a, "CHAR001.BMP": b, "CHAR003.BMP": c, "CHAR004.BMP": b,
            "CHAR006.BMP": c, "CHAR007.BMP": a}
    assert files_in(tool.folder) == set(good)
    for name, (_, picture) in good.items():
        check_bitmap(tool.folder / name, sample.picture(picture))
    only_expected_files(tmp_path, tool, disc)


@pytest.mark.parametrize("length", [0, 1, 3])
def test_bundle_archive_too_short_for_any_count(tool, sample, tmp_path, length):
    disc = write_disc(sample, tmp_path, "TELOPCG", b"\x00\x01\x02"[:length])
    result = tool.run("TELOPCG.PAK", cwd=disc)
    n = ranges_of("TELOPCG")
    want = "".join("%3d\r" % (n - 1 - k) + skipped(f"TELOPCG bundle {k}",
                                                    "bundle holds no item count")
                   for k in range(n))
    assert (result.status, result.text) == (1, want + completed(n))
    assert files_in(tool.folder) == set()


def test_sscg_count_beyond_the_directory(tool, sample, tmp_path):
    tile, picture = sample.range_record("BGCG", 3)
    entries = [(b"E%02d.PIC" % i, tile, None) for i in range(53)]
    disc = write_disc(sample, tmp_path, "SSCG", sscg_archive(entries, count=60))

    result = tool.run("SSCG.PAK", cwd=disc)

    assert result.status == 1
    assert result.text == (countdown(range(52, -1, -1))
                           + skipped("SSCG directory", "entries reach past the directory")
                           + completed(1))
    assert files_in(tool.folder) == {"E%02d.BMP" % i for i in range(53)}
    check_bitmap(tool.folder / "E52.BMP", sample.picture(picture))


@pytest.mark.parametrize("length", [0, 2, 3])
def test_sscg_archive_without_an_entry_count(tool, sample, tmp_path, length):
    disc = write_disc(sample, tmp_path, "SSCG", b"\x00\x00\x00"[:length])
    result = tool.run("SSCG.PAK", cwd=disc)
    assert result.status == 1
    assert result.text == skipped("SSCG directory", "directory holds no entry count") + completed(1)
    assert files_in(tool.folder) == set()


def test_sscg_directory_cut_short(tool, sample, tmp_path):
    # 100 bytes: the count says 10, four whole entries were read, and their pictures are gone.
    tile, _ = sample.range_record("BGCG", 3)
    entries = [(b"CUT%d.PIC" % i, tile, None) for i in range(10)]
    disc = write_disc(sample, tmp_path, "SSCG", sscg_archive(entries)[:100])

    result = tool.run("SSCG.PAK", cwd=disc)

    want = "".join("%3d\r" % (3 - i) + skipped(f"CUT{i}.BMP", TRUNCATED) for i in range(4))
    want += skipped("SSCG directory", "directory reaches past the archive")
    assert (result.status, result.text) == (1, want + completed(5))
    assert files_in(tool.folder) == set()


COVER = "\u8868\u7d19"  # 表紙, stored as 95 5C 8E 86


def test_sscg_hostile_names_stay_in_the_output_folder(tool, sample, tmp_path):
    r = [sample.range_record("BGCG", k) for k in range(3, 13)]
    entries = [
        (b"../evil.PIC", r[0][0], None),         # ends at its first ".": ".BMP"
        (b"a/b.PIC", r[1][0], None),
        (b"c:\\d.PIC", r[2][0], None),
        (b"t\x01\x1fx.PIC", r[3][0], None),
        (b'<>|?*".X', r[4][0], None),
        (b"NODOTSIXTEENBYTE", r[5][0], None),    # no "." in the field: the name stops at its end
        (COVER.encode("cp932"), r[6][0], None),  # a double-byte name with a 0x5C trail byte
        (b"ABCDEFGHIJKLMNO\x95", r[7][0], None),  # a lead byte with no trail byte
        (b"big.PIC", r[8][0], 0xFFFFFF),          # a size past the chunk buffer; record whole
        (b"empty.PIC", r[9][0], 0),               # a size of 0
    ]
    disc = write_disc(sample, tmp_path, "SSCG", sscg_archive(entries))

    result = tool.run("SSCG.PAK", cwd=disc)

    assert result.status == 1
    assert result.text == (countdown(range(9, 0, -1)) + "  0\r"
                           + skipped("empty.BMP", TRUNCATED) + completed(1))
    want = {".BMP": r[0], "a_b.BMP": r[1], "c__d.BMP": r[2], "t__x.BMP": r[3],
            "______.BMP": r[4], "NODOTSIXTEENBYTE.BMP": r[5], COVER + ".BMP": r[6],
            "ABCDEFGHIJKLMNO_.BMP": r[7], "big.BMP": r[8]}
    assert files_in(tool.folder) == set(want)
    for name, (_, picture) in want.items():
        check_bitmap(tool.folder / name, sample.picture(picture))
    only_expected_files(tmp_path, tool, disc)
