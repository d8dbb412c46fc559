"""The three archive walkers, end to end: the real executable converts a synthetic disc (and
archives built from its records) and Pillow reads back every bitmap it writes."""

import pytest

from walkers_disc import (
    CATEGORIES, FIXUP_OFFSET, INDEX_OFFSET, SECTOR, bundle, check_bitmap, completed, countdown,
    files_in, sample, sscg_archive, with_table,
)

__all__ = ["sample"]  # the fixture


@pytest.mark.parametrize("mode", [[], ["x"]], ids=["palette", "truecolour"])
@pytest.mark.parametrize("category", CATEGORIES)
def test_converts_every_category(tool, sample, category, mode):
    expected = sample.category(category)
    result = tool.run(expected["archive"], *mode, cwd=sample.disc)

    assert result.status == 0
    assert result.text == countdown(expected["countdown"]) + completed()
    assert files_in(tool.folder) == {o["name"] for o in expected["outputs"]}
    for o in expected["outputs"]:
        check_bitmap(tool.folder / o["name"], sample.picture(o["picture"]), bool(mode))


def test_sample_disc_holds_both_half_width_sizes(sample):
    # The true-colour runs above only mean something if there are such pictures to halve.
    for category in CATEGORIES:
        widths = {sample.picture(o["picture"]).width
                  for o in sample.category(category)["outputs"]}
        if category in ("BGCG", "EVENTCG", "CHARCG", "TELOPCG", "SSCG"):
            assert {512, 640} <= widths, category


def test_port_bundle_ends_where_the_fixup_says(tool, sample):
    port = sample.category("PORT")
    stored = sample.read("1ST.BIN")[INDEX_OFFSET + FIXUP_OFFSET]
    assert stored != 100
    start = port["bundles"][0]["start_sector"]
    assert port["bundles"][0]["end_sector"] == 100  # the fixed-up closing entry
    # Pictures that lie behind the sector the stored byte names: only the fix-up reaches them.
    behind = [i for i in port["bundles"][0]["items"]
              if i["name"] and i["offset"] + i["size"] > (stored - start) * SECTOR]
    assert len(behind) >= 2

    result = tool.run("PORT.PAK", cwd=sample.disc)
    assert result.status == 0
    assert result.text == "  0\r" + completed()
    for item in behind:
        check_bitmap(tool.folder / item["name"], sample.picture(item["picture"]))


def test_bundle_numbering_order_and_small_items(tool, sample, tmp_path):
    disc = sample.copy_to(tmp_path / "disc")
    records = [sample.range_record("BGCG", k) for k in range(3, 10)]
    a, b, c, d, e, f, g = records
    bundles = [bundle([]) for _ in range(36)]
    # Bundle 0: an item of 543 bytes is no picture and takes no number, even when it holds a
    # whole record.
    bundles[0] = bundle([(a[0], len(a[0])), (b[0] + bytes(600), 543), (c[0], len(c[0]))])
    # Bundle 1 holds no items; bundle 2 lies in the reverse order of its entries; bundle 3 has
    # items of size 0 around a picture; bundles 4 to 19 hold none.
    bundles[2] = bundle([(d[0], len(d[0])), (e[0], len(e[0]))], reverse=True)
    bundles[3] = bundle([(b"", 0), (f[0], len(f[0])), (b"\x00" * 8, 0)])
    bundles[20] = bundle([(g[0], len(g[0]))])
    sectors, data = [1], bytearray(SECTOR)
    for bb in bundles:
        data += bb
        sectors.append(len(data) // SECTOR)
    (disc / "CHARCG.PAK").write_bytes(bytes(data))
    (disc / "1ST.BIN").write_bytes(with_table(sample.read("1ST.BIN"), "CHARCG", sectors))

    result = tool.run("CHARCG.PAK", cwd=disc)

    assert result.status == 0
    assert result.text == countdown(range(35, -1, -1)) + completed()
    want = {"CHAR000.BMP": a, "CHAR001.BMP": c, "CHAR002.BMP": d, "CHAR003.BMP": e,
            "CHAR004.BMP": f, "CHAR005.BMP": g}
    assert files_in(tool.folder) == set(want)
    for name, (_, picture) in want.items():
        check_bitmap(tool.folder / name, sample.picture(picture))


def test_least_picture_item_is_converted(tool, sample):
    charcg = sample.category("CHARCG")
    items = [i for b in charcg["bundles"] for i in b["items"]]
    least = [i for i in items if i["size"] == 544]
    assert least and all(i["name"] for i in least)
    assert [i for i in items if i["size"] == 543 and i["name"] is None]
    result = tool.run("CHARCG.PAK", cwd=sample.disc)
    assert result.status == 0
    for item in least:
        check_bitmap(tool.folder / item["name"], sample.picture(item["picture"]))


COVER = "\u8868\u7d19"  # 表紙: its Shift-JIS form 95 5C 8E 86 holds a backslash byte


def test_sscg_names_and_order(tool, sample, tmp_path):
    disc = sample.copy_to(tmp_path / "disc")
    r = [sample.range_record("BGCG", k) for k in range(3, 10)]
    entries = [
        (b"A.B.C", r[0][0], None),              # the name ends at the first "."
        (b"lower.pic", r[1][0], None),          # case kept
        (b"Same.one", r[2][0], None),
        (COVER.encode("cp932") + b".PIC", r[3][0], None),
        (b"Same.two", r[4][0], None),           # replaces the earlier Same.BMP
        (b".hidden", r[5][0], None),            # an empty name: ".BMP"
    ]
    (disc / "SSCG.PAK").write_bytes(sscg_archive(entries))

    result = tool.run("SSCG.PAK", cwd=disc)

    assert result.status == 0
    assert result.text == countdown([5, 4, 3, 2, 1, 0]) + completed()
    want = {"A.BMP": r[0], "lower.BMP": r[1], "Same.BMP": r[4], COVER + ".BMP": r[3],
            ".BMP": r[5]}
    assert files_in(tool.folder) == set(want)
    for name, (_, picture) in want.items():
        check_bitmap(tool.folder / name, sample.picture(picture))


def test_sscg_without_entries_writes_nothing(tool, sample, tmp_path):
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "SSCG.PAK").write_bytes(sscg_archive([]))
    result = tool.run("SSCG.PAK", cwd=disc)
    assert (result.status, result.text) == (0, completed())
    assert files_in(tool.folder) == set()


@pytest.mark.parametrize("category, unit", [("BGCG", 3), ("CHARCG", 0), ("SSCG", 2)])
def test_write_failure_ends_the_run_after_the_units_countdown(tool, sample, category, unit):
    expected = sample.category(category)
    blocked = expected["outputs"][unit]["name"]
    (tool.folder / blocked).mkdir()  # a directory of that name can't be opened as a file

    result = tool.run(expected["archive"], cwd=sample.disc)

    assert result.status == 1
    values = expected["countdown"]
    shown = values[: unit + 1] if category != "CHARCG" else values[:1]
    assert result.text.startswith(countdown(shown) + "file create errror.[")
    assert result.text.endswith(blocked + "]\n")
    assert files_in(tool.folder) == {o["name"] for o in expected["outputs"][: unit + 1]}
