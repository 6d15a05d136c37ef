with Ada.Text_IO, Foo.Bar; use Foo;
WITH foo; with Foo;
procedure Mission1 is
begin
   null;
end Mission1;
with After;
