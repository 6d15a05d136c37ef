with Ada.Text_IO; use Ada.Text_IO;
procedure Mission1 is
   -- comment   X : Integer := 16#FF#;
   C : Character := ''';
   S : String := "a ""b""";
begin
   X := X + 1_000.5E-2; Put_Line (S & C'Img);
end Mission1;
