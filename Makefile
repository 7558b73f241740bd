# Thin wrappers over CMake's presets; every target installs missing packages first.
JOBS ?= $(shell nproc)
# The builds below run make again underneath; their directory lines are noise here.
MAKEFLAGS += --no-print-directory

.PHONY: play test debug-test bench deps clean

deps:
	scripts/install-deps

# Plays the demo game: in a window when there is a display, else headless for
# 300 frames with the tilt of games/demo/tilt.input, ending with a screenshot whose path
# mox prints.
DEMO := build/default/demo
play: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target mox demo_game
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		build/default/src/app/mox $(PLAY_ARGS) $(DEMO); \
	else \
		build/default/src/app/mox --headless --frames 300 --input games/demo/tilt.input \
			--screenshot $(CURDIR)/build/default/demo.png $(PLAY_ARGS) $(DEMO); \
	fi

# Builds and runs every test; CTest's summary is the last thing printed.
test: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
debug-test: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug

# Builds the benchmarks optimised (Release) and runs them; BENCH_ARGS go to the program,
# e.g. BENCH_ARGS=--benchmark_filter=Pvrtc.
bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target mox_bench
	build/bench/bench/mox_bench $(BENCH_ARGS)

clean:
	rm -rf build
