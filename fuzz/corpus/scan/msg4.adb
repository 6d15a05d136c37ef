with Foo;
function F return Integer is
