// The precompiled test headers need a source to be built with.
